#pragma once
// How the window wires this: the 1000 ms timer's handler fills ClockTickInput with
// ClockInputFor(list, ...), runs ClockStep::Tick (which has the list draw its queued rows
// first), then PaintClockRepaint(list, agent, repaint) inside its guard,
// MainTray::Apply(repaint) and, when asked, the operator count.
#include "session/ClockStep.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class VisitorListPanel;

// The tick's input over the visitor list: a visitor has a row when the list's model holds
// one, shown or filtered out; the queued rows are the list's batched redraw.
ClockTickInput ClockInputFor(VisitorListPanel& list);

// Draws a tick into the visitor list: the duration and waiting cells that changed and the
// unanswered-line toggles.
void PaintClockRepaint(VisitorListPanel& list, BusinessAgent& agent, const ClockRepaint& repaint);

}  // namespace Kestrum::Velquin
