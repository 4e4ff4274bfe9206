#pragma once

class QWidget;

namespace Kestrum::Velquin::OperatorInput {

// The operator's own presses, as the display delivers them to the console: any mouse button
// (a double click is two presses), a touch on a touch screen, Enter. A web page cannot make
// one: a script's click, its `location.href = ...` and a link it follows by itself reach the
// web engine, never the console's windows, though the engine calls some of them a "clicked
// link". So whether a page's address may leave for the desktop's browser is judged here, by
// the press, and never by the name the engine gives the navigation.
//
// A press into a window of a view's own (its page's boxes, its menu) is a press in that
// view: the operator who answers a link's confirmation or chooses "open in new window"
// opens the link. There a key that chooses counts too: Space on a button, a key with which
// the menu triggers an item (an item's letter; Space where the style lets it). A key that
// only moves, closes or types (arrows, Tab, Escape, letters typed into a field or a file
// chooser) is no press, for a page that navigates by itself on a timer would take it. Into
// the page itself only Enter counts, since a page's key handler sees every key typed.

// A press counts for this long after its button, touch or key was last seen, down or up:
// the page takes its click in its own process, which on a busy machine takes a while.
inline constexpr int kRecentMs = 2000;

// Starts watching the application's input, if it does not yet. A page that judges by the
// operator's presses calls it when it is made, before any press into it can come.
void Watch();

// True once for each press: when the last press went to `view`, a widget inside it or a box
// or menu of its own, is recent (kRecentMs), and nothing took it yet. A press elsewhere, an
// old one or one already taken gives false.
bool TakePress(const QWidget* view);

}  // namespace Kestrum::Velquin::OperatorInput
