// What a click on a balloon notice opens, and the advertisement panel.
#include <QComboBox>
#include <exception>
#include <string>

#include "config/FilterConfig.h"
#include "notices/Balloon_S.h"
#include "notices/HistoryMsgList.h"
#include "session/BusinessAgent.h"
#include "ui/main/TMainForm.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

// Every click brings the window forward, whatever the notice's kind, and the switch below only
// runs after that.
void TMainForm::OnBalloonWndClick(const Balloon::HistoryMsgItem& item) {
    // The window comes forward; the poll rate stays as it is.
    RestoreWindow();
    // The try covers only the kind switch: a thrown std::exception is logged, and the focus steps
    // at the end still run.
    try {
        switch (item.kind) {
            // Kind 0 answers a transfer for the visitor named by the notice's id; with no agent or
            // no such visitor, only the chat tab is selected.
            case 0:
                SelectChatTab();
                if (Visitor* v = agent_ ? agent_->FindVisitor(item.id) : nullptr)
                    chat_->ResponseTransferChating(v);
                break;
            case 1:
                SelectChatTab();
                chat_->ShowVisitorChatSheet();
                if (visitorList_) {
                    QComboBox* combo = visitorList_->ComboBox_WaitFor;
                    // With more than one entry the last one is selected; with one or none the
                    // index stays. The select handler runs either way, so the list is refiltered
                    // on every click.
                    if (combo->count() > 1) combo->setCurrentIndex(combo->count() - 1);
                    visitorList_->ComboBox_WaitForSelect(combo->currentIndex());
                }
                break;
            case 2: {
                SelectChatTab();
                chat_->ShowVisitorChatSheet();
                // A notice whose id is "NEWSHIJIAN" ends here, once the sheet is shown, with no
                // filter change or tab activation.
                if (item.id == "NEWSHIJIAN") break;
                auto& filter = AppConfig::FilterConfig::Instance();
                // The filter is switched on and the queue grid refiltered only when it was off, so
                // repeated clicks refilter at most once.
                if (!filter.GetViewChatWithMe()) {
                    filter.SetViewChatWithMe(true);
                    if (visitorList_) visitorList_->FilterQueueGrid();
                }
                if (Visitor* v = agent_ ? agent_->FindVisitor(item.id) : nullptr)
                    chat_->ActivateVisitorChatTab(*v);
                // The current visitor is read after the activation above, so its new-message mark
                // is the one cleared.
                if (Visitor* cur = agent_ ? agent_->GetCurVisitor() : nullptr)
                    if (visitorList_) visitorList_->ResetVisitorNewMsgState(cur);
                break;
            }
            case 3:
                SelectChatWithOperatorTab();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnBalloonWndClick", e.what());
    }
    // Both inputs are tried in turn, each only where it can take focus, so the operator chat's
    // input ends up focused when both can.
    if (chat_->CanFocusMsgInput()) chat_->FocusMsgInput();
    if (operatorChat_->CanFocusInput()) operatorChat_->FocusInput();
}

void TMainForm::DelBalloonMsg(const std::string& id, int kind) {
    balloon_->DelMsg(id, kind);
}

void TMainForm::OnAdvertisementImpl(const std::string& url) {
    adPanel_->ShowAdvertisement(url);
}

}  // namespace Kestrum::Velquin
