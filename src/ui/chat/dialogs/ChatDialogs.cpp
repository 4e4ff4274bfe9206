/*
 * Builds the chat pane's dialog hooks. Each hook finds the visitor by ID, creates its dialog under
 * the given parent and opens it through OpenDialog, which deletes the dialog on close and runs a
 * callback only when it is accepted. The callbacks (SendTransfer, AnswerTransfer) look the visitor
 * up again, because the session may change while the dialog is open. They make that visitor
 * current before calling the session's action, since those actions take no visitor. The two
 * blocking pages share ShowBlocking, whose acceptance callback sends nothing from here.
 */
#include "ui/chat/dialogs/ChatDialogs.h"

#include <vector>

#include "config/AutoResponseConfigurator.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "ui/chat/dialogs/TAcceptTransferChatForm.h"
#include "ui/chat/dialogs/TAutoResponseForm.h"
#include "ui/chat/dialogs/TInviteChatOptionForm.h"
#include "ui/chat/dialogs/TPreventForm.h"
#include "ui/chat/dialogs/TTransferChatForm.h"
#include "ui/widgets/FormUi.h"
#include "util/HtmlHelpers.h"

namespace Kestrum::Velquin {
namespace {

// The state of a visitor whose chat another operator transfers to me.
constexpr int32_t kTransferOffered = 5;

// Shows `text` in an information box with only an OK button; the answer is not used.
void Notice(const std::string& text) {
    Platform::GetDialogs().Ask(text, FormUi::kCaption,
                               Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
}

// The dialog goes with its window; the answer comes through `accepted`.
template <class Dialog, class OnOk>
void OpenDialog(Dialog* dialog, OnOk onOk) {
    // The dialog deletes itself when closed, so no caller deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the connection goes with the dialog and the
    // lambda never runs on a deleted dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onOk] { onOk(*dialog); });
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
}

// The session's chat actions work on the current visitor.
void MakeCurrent(BusinessAgent& agent, Visitor* visitor) {
    // Sets the visitor only when it differs, so a visitor that is already current is not set
    // again.
    if (agent.GetCurVisitor() != visitor) agent.SetCurVisitor(visitor);
}

// Runs when the transfer dialog is accepted. It does nothing if the visitor has gone meanwhile.
void SendTransfer(BusinessAgent& agent, const std::string& visitorId,
                  const TTransferChatForm& dialog) {
    Visitor* visitor = agent.FindVisitor(visitorId);
    if (!visitor) return;
    // Cooperation keeps only the chosen operators still on the list. For example, 3 chosen with 1
    // gone gives a notice counting 1 and an invitation to the other 2. All gone gives the notice
    // only, and none chosen gives neither.
    if (dialog.GetMode() == TTransferChatForm::kCooperate) {
        std::vector<std::string> ids;
        size_t gone = 0;
        for (const std::string& id : dialog.ChosenOperators()) {
            if (agent.FindOperator(id)) {
                ids.push_back(id);
            } else {
                ++gone;
            }
        }
        if (gone > 0)
            Notice("有" + std::to_string(gone) +
                   "位所选客服已不在客服列表中，未向其发出协同请求。");
        if (!ids.empty())
            agent.ActionInviteJoinChat(visitor->ID, ids, dialog.Reason(), visitor->ServerUrl);
        return;
    }
    // An empty target means nothing was chosen, and nothing is sent.
    const std::string& target = dialog.TargetID();
    if (target.empty()) return;
    // The target is an operator or a skill group. Its existence is checked before MakeCurrent, so
    // a refused transfer leaves the current visitor unchanged.
    if (dialog.ToPerson()) {
        if (!agent.FindOperator(target)) {
            Notice("所选客服已不在客服列表中，对话未传送。");
            return;
        }
        MakeCurrent(agent, visitor);
        agent.ActionTransferChat(target, dialog.Reason());
    } else {
        if (!agent.SkillList.Find(target)) {
            Notice("所选分组已不存在，对话未传送。");
            return;
        }
        MakeCurrent(agent, visitor);
        agent.ActionTransferChatToSkill(target, dialog.Reason());
    }
}

// Acts only while the visitor still waits in the offered state. An answer to an offer that no
// longer stands is dropped without a notice.
void AnswerTransfer(BusinessAgent& agent, const std::string& visitorId,
                    const TAcceptTransferChatForm& dialog) {
    Visitor* visitor = agent.FindVisitor(visitorId);
    if (!visitor || visitor->GetState() != kTransferOffered) return;
    MakeCurrent(agent, visitor);
    // Accepting passes the history checkbox; refusing passes the trimmed reason, which may be
    // empty.
    if (dialog.IsAccept()) {
        agent.ActionAcceptTransfer(dialog.IsViewHistory());
    } else {
        agent.ActionRefuseTransfer(dialog.GetRefuseReason());
    }
}

// Opens the blocking dialog on one page. The fields the page does not use come in empty.
void ShowBlocking(QWidget* parent, int kind, const std::string& ip, const std::string& userId,
                  const std::string& loginName) {
    auto* dialog = new TPreventForm(parent);
    dialog->ShowServerBlockPage(kind, ip, userId, loginName);
    OpenDialog(dialog, [](TPreventForm&) {});
}

}  // namespace

// The session is captured as a pointer, so each hook is a small copyable lambda. Visitor IDs, not
// Visitor pointers, go into the callbacks.
ChatDialogHooks MakeChatDialogHooks(BusinessAgent& agent, ChatDialogParts parts) {
    ChatDialogHooks hooks;
    BusinessAgent* session = &agent;
    // Nothing opens when the visitor has no current chat. Only a cooperation request is given the
    // chat's participants; a plain transfer gets an empty list.
    hooks.transfer = [session](QWidget* parent, const std::string& visitorId, bool cooperate) {
        Visitor* visitor = session->FindVisitor(visitorId);
        if (!visitor || !visitor->CurChat) return;
        std::vector<std::string> participants;
        if (cooperate) participants = visitor->CurChat->Participants();
        auto* dialog = new TTransferChatForm(
            *session, cooperate ? TTransferChatForm::kCooperate : TTransferChatForm::kTransfer,
            std::move(participants), parent);
        OpenDialog(dialog, [session, visitorId](TTransferChatForm& form) {
            SendTransfer(*session, visitorId, form);
        });
    };
    // The request reason comes from the visitor's current chat, or is empty without one. It is
    // turned from markup into text before it is shown.
    hooks.answerTransfer = [session](QWidget* parent, const std::string& visitorId) {
        Visitor* visitor = session->FindVisitor(visitorId);
        if (!visitor) return;
        auto* dialog = new TAcceptTransferChatForm(parent);
        const std::string reason = visitor->CurChat ? visitor->CurChat->Reason() : std::string();
        dialog->SetTransferReason(QString::fromStdString(HtmlToText(reason)));
        OpenDialog(dialog, [session, visitorId](TAcceptTransferChatForm& form) {
            AnswerTransfer(*session, visitorId, form);
        });
    };
    hooks.invitationSettings = [](QWidget* parent) {
        auto* dialog = new TInviteChatOptionForm(parent);
        dialog->SetMode(0);
        OpenDialog(dialog, [](TInviteChatOptionForm&) {});
    };
    // Unlike the login-user page, this opens even when the visitor is gone, with an empty IP.
    hooks.blocking = [session](QWidget* parent, const std::string& visitorId) {
        const Visitor* visitor = session->FindVisitor(visitorId);
        ShowBlocking(parent, TPreventForm::kServerIp, visitor ? visitor->IP : std::string(), {},
                     {});
    };
    hooks.blockLoginUser = [session](QWidget* parent, const std::string& visitorId) {
        ShowLoginUserBlocking(parent, *session, visitorId);
    };
    // `parts` is copied into the hook. Without a configurator of its own, the process-wide one is
    // edited.
    hooks.autoResponse = [parts](QWidget* parent) {
        AutoResponseConfigurator& settings =
            parts.autoResponse ? *parts.autoResponse : AutoResponseConfigurator::GetInstance();
        auto* dialog = new TAutoResponseForm(settings, parts.faces, parent);
        OpenDialog(dialog, [](TAutoResponseForm&) {});
    };
    return hooks;
}

// Opens nothing when the visitor is no longer known.
void ShowLoginUserBlocking(QWidget* parent, BusinessAgent& agent, const std::string& visitorId) {
    const Visitor* visitor = agent.FindVisitor(visitorId);
    if (!visitor) return;
    ShowBlocking(parent, TPreventForm::kLoginUser, {}, visitor->GetUserID(), visitor->LoginName);
}

}  // namespace Kestrum::Velquin
