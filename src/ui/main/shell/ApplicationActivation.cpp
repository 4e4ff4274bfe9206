/*
 * Marks the current visitor's messages as read when the application becomes active while the chat
 * page is in front. The constructor subscribes to application state changes, and OnActivated does
 * the clearing.
 */
#include "ui/main/shell/ApplicationActivation.h"

#include <QGuiApplication>

#include "session/BusinessAgent.h"
#include "ui/frame/MainWindowServices.h"

namespace Kestrum::Velquin {

ApplicationActivation::ApplicationActivation(BusinessAgent& agent, MainWindowServices& services,
                                             QObject* parent)
    : QObject(parent), agent_(agent), services_(services) {
    // Without a QGuiApplication nothing is connected, and OnActivated runs only when called
    // directly.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) OnActivated();
                });
}

void ApplicationActivation::OnActivated() {
    if (!services_.IsChatPageInFront()) return;
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor) return;
    const std::string id = visitor->ID;
    // Zeroed before the navigation update so that entry shows no unread lines.
    visitor->NewMessageCount = 0;
    services_.UpdateChatWithMeNavigation(visitor);
    services_.DelBalloonMsg(id, 11);
    services_.CloseRequestBalloon();
}

}  // namespace Kestrum::Velquin
