// What a click on a balloon notice opens, and the advertisement panel.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <exception>
#include <functional>
#include <string>

#include "config/FilterConfig.h"
#include "notices/Balloon_S.h"
#include "notices/HistoryMsgList.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/main/TMainForm.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/widgets/ChatView.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

void TMainForm::OnBalloonWndClick(const Balloon::HistoryMsgItem& item) {
    // The window comes forward; the poll rate stays as it is.
    RestoreWindow();
    try {
        switch (item.kind) {
            case 0:
                SelectChatTab();
                if (Visitor* v = agent_ ? agent_->FindVisitor(item.id) : nullptr)
                    chat_->ResponseTransferChating(v);
                break;
            case 1:
                SelectChatTab();
                if (visitorList_) {
                    QComboBox* combo = visitorList_->ComboBox_WaitFor;
                    if (combo->count() > 1) combo->setCurrentIndex(combo->count() - 1);
                    visitorList_->ComboBox_WaitForSelect(combo->currentIndex());
                }
                break;
            case 2: {
                SelectChatTab();
                if (item.id == "NEWSHIJIAN") break;
                auto& filter = AppConfig::FilterConfig::Instance();
                if (!filter.GetViewChatWithMe()) {
                    filter.SetViewChatWithMe(true);
                    if (visitorList_) visitorList_->FilterQueueGrid();
                }
                if (Visitor* v = agent_ ? agent_->FindVisitor(item.id) : nullptr)
                    chat_->ActivateVisitorChatTab(*v);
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
    if (chat_->CanFocusMsgInput()) chat_->FocusMsgInput();
    if (operatorChat_->CanFocusInput()) operatorChat_->FocusInput();
}

void TMainForm::DelBalloonMsg(const std::string& id, int kind) {
    balloon_->DelMsg(id, kind);
}

std::vector<QWidget*> TMainForm::BalloonKeepClearParts() const {
    // The status bar, and every control the operator works with on the page in front:
    // buttons, boxes, lists, trees, tab rows and inputs (the knowledge pages and their
    // settings strip, the record pane, the chat's and the SMS page's send rows). The
    // transcripts are read, not worked with: notices may lie over them. A control inside
    // another one counts with it. The window's open dialogs (the evaluation window, a
    // search, a question) count with their controls too.
    std::vector<QWidget*> parts{status_};
    const auto working = [](const QWidget* w) {
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QAbstractSpinBox*>(w) ||
               qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
               qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w) ||
               qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w);
    };
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || !w->isVisible() || qobject_cast<ChatView*>(w)) continue;
            if (w->isWindow()) {
                if (qobject_cast<QDialog*>(w) && !w->isMinimized()) walk(w);
                continue;
            }
            if (w == status_) continue;
            if (working(w)) {
                parts.push_back(w);
            } else {
                walk(w);
            }
        }
    };
    walk(const_cast<TMainForm*>(this));
    return parts;
}

void TMainForm::OnAdvertisementImpl(const std::string& url) {
    adPanel_->ShowAdvertisement(url);
}

}  // namespace Kestrum::Velquin
