#include "ui/main/shell/ApplicationActivation.h"

#include <QGuiApplication>

#include "session/BusinessAgent.h"

namespace Kestrum::Velquin {

ApplicationActivation::ApplicationActivation(BusinessAgent& agent, ActivationHost& host,
                                             QObject* parent)
    : QObject(parent), agent_(agent), host_(host) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) OnActivated();
                });
}

void ApplicationActivation::OnActivated() {
    if (!host_.ChatPageInFront()) return;
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor) return;
    const std::string id = visitor->ID;
    visitor->NewMessageCount = 0;
    host_.UpdateChatWithMeNavigation();
    host_.DelBalloonMsg(id, 11);
    host_.CloseRequestBalloon();
}

}  // namespace Kestrum::Velquin
