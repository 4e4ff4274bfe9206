#pragma once
#include <functional>
#include <string>

class QWidget;

namespace Kestrum::Velquin {

class Visitor;

// The chat operations that run in a dialog of their own: the chat pane asks for them
// through these calls, and the window connects each to its dialog. Each call shows the
// dialog (modeless or after the current dispatch returns, never inside a server
// message's dispatch) and sends what the operator chose through the session's actions.
// An empty call does nothing. Visitors are passed by ID: the dialog looks the visitor up
// again when it sends, so a visitor who left meanwhile is skipped. GUI thread only.
struct ChatDialogHooks {
    // The transfer dialog (`cooperate` false) or the co-operation dialog (true) for a
    // visitor's chat.
    std::function<void(QWidget* parent, const std::string& visitorId, bool cooperate)> transfer;
    // The answer to a transfer offered to this operator: accept (with or without the
    // history) or refuse with a reason.
    std::function<void(QWidget* parent, const std::string& visitorId)> answerTransfer;
    // The invitation settings (text and style of the invitation window).
    std::function<void(QWidget* parent)> invitationSettings;
    // The blocking dialog; `visitorId` empty: no visitor chosen.
    std::function<void(QWidget* parent, const std::string& visitorId)> blocking;
    // The automatic-response settings.
    std::function<void(QWidget* parent)> autoResponse;
};

}  // namespace Kestrum::Velquin
