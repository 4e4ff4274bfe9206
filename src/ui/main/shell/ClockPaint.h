#pragma once
// How the window wires this: the 1000 ms timer's handler fills ClockTickInput with
// ClockInputFor(list, ...), runs ClockStep::Tick, then PaintClockRepaint(list, agent,
// repaint) inside its guard, MainTray::Apply(repaint) and, when asked, the operator count.
#include "session/ClockStep.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class VisitorListPanel;

// The tick's input over the visitor list: a visitor has a row when the list's model holds
// one, shown or filtered out.
ClockTickInput ClockInputFor(const VisitorListPanel& list);

// Draws a tick into the visitor list: the queued rows in one batch, then the duration
// and waiting cells that changed and the unanswered-line toggles.
void PaintClockRepaint(VisitorListPanel& list, BusinessAgent& agent, const ClockRepaint& repaint);

}  // namespace Kestrum::Velquin
