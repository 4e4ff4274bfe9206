#include "ui/remote/RemoteAssist.h"

#include "session/BusinessAgent.h"
#include "session/SessionEvents.h"
#include "ui/frame/ControlRegistry.h"

namespace Kestrum::Velquin {

RemoteAssist::RemoteAssist(BusinessAgent& agent, ControlRegistry& controls, const QObject* owner)
    : agent_(agent) {
    controls.OnTriggered(
        "ToolButton2", [this] { ToolButton2Click(); }, owner);
    controls.OnTriggered(
        "ToolButton_Remoto", [this] { ToolButton_RemotoClick(); }, owner);
}

void RemoteAssist::Bind(SessionEvents& events) {
    events_.Bind(events.RemoteForOperator, [this](const std::string& visitorId, int answer) {
        agent_.ProcessRemoteForOperator(visitorId, answer);
    });
}

void RemoteAssist::ToolButton2Click() {
    agent_.ActionStartRemoteHelp();
}

void RemoteAssist::ToolButton_RemotoClick() {
    agent_.ActionRemoteStep(21, 1);
}

}  // namespace Kestrum::Velquin
