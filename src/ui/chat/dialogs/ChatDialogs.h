#pragma once
#include <string>

#include "ui/chat/ChatDialogHooks.h"

class QWidget;

namespace Kestrum::Velquin {

class AutoResponseConfigurator;
class BusinessAgent;
class TRichFace;

// What the chat-operation dialogs need besides the session object.
struct ChatDialogParts {
    // The emoticons of the automatic-response texts; null: codes stay as typed.
    const TRichFace* faces = nullptr;
    // The automatic-response settings; null: the process-wide object.
    AutoResponseConfigurator* autoResponse = nullptr;
};

// The five dialog calls of the chat pane, filled. Each opens its dialog window-modal and
// returns at once (no nested event loop), and sends what the operator chose through the
// session's actions when the dialog is confirmed. The visitor, and the colleague or group
// chosen, are looked up again by ID then: a visitor who left meanwhile is skipped, a
// colleague or group that is gone is skipped with a notice. A dialog that acts on the
// current visitor makes its visitor current again first. `agent` outlives the calls.
ChatDialogHooks MakeChatDialogHooks(BusinessAgent& agent, ChatDialogParts parts = {});

// The blocking dialog on the login-user page for a visitor's trusted user ID and login
// name (the visitor menu's "阻止该登录用户(&I)"); the hook `blocking` opens the IP page.
void ShowLoginUserBlocking(QWidget* parent, BusinessAgent& agent, const std::string& visitorId);

}  // namespace Kestrum::Velquin
