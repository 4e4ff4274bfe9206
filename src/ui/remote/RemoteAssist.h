#pragma once
#include <string>

#include "util/Event.h"

class QObject;

namespace Kestrum::Velquin {

class BusinessAgent;
class ControlRegistry;
struct SessionEvents;

// The chat pane's remote assistance: the two "远程协助" buttons and the visitor's answers.
// "ToolButton2" starts the remote-help program for the current visitor and asks the server
// to connect the visitor only once it runs; "ToolButton_Remoto" sends the remote-control
// step with fresh one-time credentials. A visitor's answer (message 8015) becomes a chat
// line, an offer the invitation with its accept and refuse links; nothing starts before
// the operator accepts. GUI thread only.
class RemoteAssist {
public:
    // Takes the clicks of its two buttons from the registry, whenever they are registered,
    // for as long as `owner` (the pane that holds it) lives.
    RemoteAssist(BusinessAgent& agent, ControlRegistry& controls, const QObject* owner);

    void Bind(SessionEvents& events);
    // "ToolButton2": starts the remote-help program for the current visitor.
    void ToolButton2Click();
    // "ToolButton_Remoto": the remote-control step for the current visitor.
    void ToolButton_RemotoClick();

private:
    BusinessAgent& agent_;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
