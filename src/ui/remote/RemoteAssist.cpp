#include "ui/remote/RemoteAssist.h"

#include "session/BusinessAgent.h"
#include "session/SessionEvents.h"

namespace Kestrum::Velquin {

void RemoteAssist::Bind(SessionEvents& events) {
    events_.Bind(events.RemoteForOperator, [this](const std::string& visitorId, int answer) {
        agent_.ProcessRemoteForOperator(visitorId, answer);
    });
}

bool RemoteAssist::RunToolCommand(const std::string& controlName) {
    if (controlName == "ToolButton2") {
        agent_.ActionStartRemoteHelp();
        return true;
    }
    if (controlName == "ToolButton_Remoto") {
        agent_.ActionRemoteStep(21, 1);
        return true;
    }
    return false;
}

}  // namespace Kestrum::Velquin
