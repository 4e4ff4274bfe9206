/*
 * Carries a change of the current visitor across the visitor list, chat and record panes. Bind
 * hooks OnCurVisitorChangedImpl to the session's CurVisitorChanged event. Each call fills the
 * panes from the agent's current visitor, or empties them when there is none.
 */
#include "ui/main/CurrentVisitorChange.h"

#include <exception>

#include "session/BusinessAgent.h"
#include "ui/frame/PaneSeams.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

CurrentVisitorChange::CurrentVisitorChange(BusinessAgent& agent, VisitorListPanel& list,
                                           ChatWorkspacePane& chat, RecordPane& record)
    : agent_(agent), list_(list), chat_(chat), record_(record) {}

void CurrentVisitorChange::Bind(SessionEvents& events) {
    events_.Bind(events.CurVisitorChanged, [this] { OnCurVisitorChangedImpl(); });
}

void CurrentVisitorChange::OnCurVisitorChangedImpl() {
    try {
        // First the chat in front, which may bring up a neighbouring chat when the visitor
        // in front left; what follows reads the visitor current after that.
        chat_.FollowCurrentVisitor();
        record_.RestoreCardSaveActions();
        Visitor* v = agent_.GetCurVisitor();
        if (v) {
            // Remembers that the chat display has shown a visitor, so the next change to no
            // visitor empties it.
            chatDisplayReset_ = true;
            chat_.HideTypingPreview(false);
            list_.ShowCurrentVisitor(v);
            chat_.SetMsgInputText(v->Details().UnsentInput);
            record_.SetVisitorInfo(v->Ref, v->Ser, v->Key);
            list_.SelectCurrentRow(v);
            record_.ShowStoredChats(v);
            const Visitor::ClientInfo& client = v->Details().Client;
            // One line each for browser, operating system and screen, in that order.
            record_.SetComputerInfo(client.Browser + "\n" + client.OS + "\n" + client.Screen);
            record_.RefreshCrmPane();
        } else {
            record_.SetComputerInfo("");
            chat_.HideTypingPreview(true);
            // The empty chat is shown only on the first change to no visitor after a visitor was
            // shown; further changes to no visitor leave the display as it is.
            if (chatDisplayReset_) {
                chat_.ShowEmptyChat();
                chatDisplayReset_ = false;
            }
            record_.ClearTracing();
            chat_.EnableChatTools(false);
            list_.ShowCurrentVisitor(nullptr);
            record_.SetVisitorInfo("", "", "");
            record_.ShowStoredChats(nullptr);
            record_.ShowContactCard(nullptr);
            record_.FillRelatedChatList();
            record_.ShowSelectedChat();
            record_.DisableEvaluation();
            if (noVisitor) noVisitor();
        }
    } catch (const std::exception& e) {
        // The log tag is the one the window's handler has always written.
        Log().Error("TMainForm::OnCurVisitorChangedImpl", e.what());
    }
    // Outside the try, so the focus still moves when a step above threw.
    if (chat_.CanFocusMsgInput()) chat_.FocusMsgInput();
}

}  // namespace Kestrum::Velquin
