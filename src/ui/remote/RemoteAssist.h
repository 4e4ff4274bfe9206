#pragma once
#include <string>

#include "util/Event.h"

namespace Kestrum::Velquin {

class BusinessAgent;
struct SessionEvents;

// The chat pane's remote assistance: the two "远程协助" buttons and the visitor's answers.
// "ToolButton2" starts the remote-help program for the current visitor and asks the server
// to connect the visitor only once it runs; "ToolButton_Remoto" sends the remote-control
// step with fresh one-time credentials. A visitor's answer (message 8015) becomes a chat
// line, an offer the invitation with its accept and refuse links; nothing starts before
// the operator accepts. GUI thread only.
class RemoteAssist {
public:
    explicit RemoteAssist(BusinessAgent& agent) : agent_(agent) {}

    void Bind(SessionEvents& events);
    // The command of a tool button; false when it is not one of these.
    bool RunToolCommand(const std::string& controlName);

private:
    BusinessAgent& agent_;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
