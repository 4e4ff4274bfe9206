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
// In a window of a view's own (its page's boxes, its file chooser, its menu) a press counts
// only when it chooses there, whatever the device: a button of a box clicked, by the mouse,
// Enter or Space; files chosen in the chooser (its open button, a double click or Enter on a
// file); an item of the menu triggered (a click, Enter, its letter). Then it is a press in
// the view the window belongs to: the operator who answers a link's confirmation or chooses
// "open in new window" opens the link. What only moves, selects, opens a folder or a
// submenu, scrolls, types or closes the window (Escape) is no press, for a page that
// navigates by itself on a timer would take it. Into the page itself only Enter counts of
// the keys, since a page's key handler sees every key typed.

// A press counts for this long after its button, touch or key was last seen, down or up, or
// after it chose in a window of the view's own: the page takes its click in its own process,
// which on a busy machine takes a while.
inline constexpr int kRecentMs = 2000;

// Starts watching the application's input, if it does not yet. A page that judges by the
// operator's presses calls it when it is made, before any press into it can come.
void Watch();

// True once for each press: when the last press went to `view` or a widget inside it, or
// chose in a box, chooser or menu of its own, is recent (kRecentMs), and nothing took it yet.
// A press elsewhere, an old one or one already taken gives false.
bool TakePress(const QWidget* view);

}  // namespace Kestrum::Velquin::OperatorInput
