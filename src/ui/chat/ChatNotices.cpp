/*
 * Turns session events into operator notices. Bind ties each event to a handler, and the events
 * that can rename, remove or give unread lines to a tab's visitor first pass that visitor to
 * visitorEvent. Handlers drop events that lack their visitor or operator, name people through
 * NameOf, and report through services_.NotifyEvent with an index. Some also flash the window, send
 * the automatic welcome, clear balloons or add a line to a visitor's chat. Nothing is reported
 * until Bind has run.
 */
#include "ui/chat/ChatNotices.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "config/AutoResponseConfigurator.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/SendFreUFile.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/ReplyRules.h"
#include "session/SessionEvents.h"
#include "session/Visitor.h"
#include "session/VisitorStates.h"
#include "ui/chat/dialogs/TFrmUpdateHint.h"
#include "ui/frame/MainWindowServices.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

// Names as notices show them: whole, on one line, their direction controls neutralised.
std::string NameOf(const Operator* op) {
    // A null operator gives an empty name, so a notice naming an absent operator still goes out
    // with a blank there.
    return op ? FullShownName(op->Name) : std::string();
}

std::string NameOf(const Visitor& visitor) {
    return FullShownName(visitor.GetDisplayName());
}

// The needle is converted with its explicit length, so a string_view that is not null-terminated
// is read correctly; the match ignores letter case.
bool ContainsNoCase(const std::string& text, std::string_view needle) {
    const QString haystack = QString::fromStdString(text);
    return haystack.contains(QString::fromUtf8(needle.data(), static_cast<int>(needle.size())),
                             Qt::CaseInsensitive);
}

}  // namespace

ChatNotices::ChatNotices(BusinessAgent& agent, MainWindowServices& services, QWidget* window,
                         TRichFace* faces)
    : QObject(window), agent_(agent), services_(services), window_(window), faces_(faces) {}

// Does nothing when visitorEvent is empty or the visitor is null.
void ChatNotices::TabsFollow(Visitor* visitor) {
    if (visitor && visitorEvent) visitorEvent(*visitor);
}

// The bindings live in events_, so every raise of a bound event reaches this object's handler.
void ChatNotices::Bind(SessionEvents& e) {
    events_.Bind(e.OperatorTransferChatToMe,
                 [this](Operator* op, Visitor* v, const std::string& r) {
                     OnOperatorTransferChatToMeImpl(op, v, r);
                 });
    events_.Bind(e.MyTransferRefused,
                 [this](Visitor* v, const std::string& r) { OnMyTransferRefusedImpl(v, r); });
    events_.Bind(e.MyInviteRefused, [this](Visitor* v) { OnMyInviteRefusedImpl(v); });
    // The chat tabs hear of the events that may rename a tab's visitor, take it away or
    // give it unread lines, before the notice.
    events_.Bind(e.VisitorVisitingWeb, [this](Visitor* v) {
        TabsFollow(v);
        OnVisitorVisitingWebImpl(v);
    });
    events_.Bind(e.VisitorChattingWithMe, [this](Visitor* v) {
        TabsFollow(v);
        OnVisitorChattingWithMeImpl(v);
    });
    events_.Bind(e.VisitorChattingWithOthers, [this](Visitor* v, Operator* op) {
        TabsFollow(v);
        OnVisitorChattingWithOthersImpl(v, op);
    });
    events_.Bind(e.VisitorOffline, [this](Visitor* v) {
        TabsFollow(v);
        OnVisitorOfflineImpl(v);
    });
    events_.Bind(e.EndCoBrowser, [this](Visitor* v, int result) { OnEndCoBrowserImpl(v, result); });
    events_.Bind(e.VisitorWaitForChatting, [this](Visitor* v) { OnVisitorWaitForChattingImpl(v); });
    events_.Bind(e.MonitoringOperator, [this](Operator* op) { OnMonitoringOperatorImpl(op); });
    events_.Bind(e.UnMonitoringOperator, [this](Operator* op) { OnUnMonitoringOperatorImpl(op); });
    events_.Bind(e.OPMClosedOperator, [this](Operator* op) { OnOPMClosedOperatorImpl(op); });
    events_.Bind(e.VisitorSendMsgToMe, [this](Visitor* v, const std::string& line, int flag) {
        TabsFollow(v);
        OnVisitorSendMsgToMeImpl(v, line, flag);
    });
    events_.Bind(e.VisitorTracingInfo,
                 [this](Visitor* v, const std::string& url) { OnVisitorTracingInfoImpl(v, url); });
    events_.Bind(e.Info,
                 [this](int flag, const std::string& text) { OnSystemInfoImpl(flag, text); });
    events_.Bind(e.FileSendResult, [this](LMUpMessage* command, int result) {
        OnFileSendResultImpl(command, result);
    });
    // The person-information event needs nothing of the chat pane.
    events_.Bind(e.PersonInformation, [] {});
}

void ChatNotices::Notify(int index, const std::string& text, const std::string& detail,
                         const std::string& key) {
    services_.NotifyEvent(index, text, detail, key);
}

// Flashing only happens when the window is not in front.
void ChatNotices::FlashUnlessInFront() {
    if (!services_.IsForegroundWindow()) services_.FlashWindow();
}

// Example: "<img src=x>" becomes the placeholder, since either the trimmed text or the raw HTML
// may hold the tag; "hello" stays "hello".
std::string ChatNotices::LineDetail(const std::string& html) {
    const std::string plain = HtmlToText(html);
    // The console writes its emoticons as "<img ...>"; any letter case counts.
    if (ContainsNoCase(TrimText(plain), "<IMG") || ContainsNoCase(html, "<IMG")) return "[表情]";
    return plain;
}

void ChatNotices::OnOperatorTransferChatToMeImpl(Operator* op, Visitor* visitor,
                                                 const std::string& reason) {
    // Both parties are needed; the notice is keyed by the visitor's ID.
    if (!op || !visitor) return;
    FlashUnlessInFront();
    Notify(0, "客服 " + NameOf(op), "转接对话理由:" + HtmlToText(reason), visitor->ID);
}

void ChatNotices::OnMyTransferRefusedImpl(Visitor* visitor, const std::string& reason) {
    if (!visitor) return;
    // The visitor must be present, but the text does not name it.
    Notify(1, "客服拒绝了您的传送请求", "理由:" + HtmlToText(reason));
}

void ChatNotices::OnMyInviteRefusedImpl(Visitor* visitor) {
    if (!visitor) return;
    Notify(2, "访客 " + NameOf(*visitor) + " 拒绝了您的邀请。");
}

void ChatNotices::OnVisitorVisitingWebImpl(Visitor* visitor) {
    if (!visitor) return;
    Notify(3, "   访客 " + NameOf(*visitor) + " 进入网站。");
}

void ChatNotices::OnVisitorChattingWithMeImpl(Visitor* visitor) {
    if (!visitor) return;
    const auto& replies = AutoResponseConfigurator::GetInstance();
    const int previous = visitor->GetPrevState();
    const bool fromMultiParty =
        previous == 3 || previous == 12 || previous == 18 || previous == 19 || previous == 20;
    // The welcome goes only to a chat that is now with me and was neither inserted nor taken over,
    // and only when the previous state is none of the five listed.
    if (replies.AutoWelcome && visitor->GetState() == VisitorStates::kChattingWithMe &&
        !visitor->Inserted && !visitor->TakenOver && !fromMultiParty) {
        const std::string welcome = TrimText(replies.Welcome);
        // An empty welcome is no answer: nothing goes out and the visitor still waits.
        if (!welcome.empty()) {
            const PreparedReply reply = PrepareReply(welcome, std::nullopt, faces_);
            agent_.ActionSendMsg(visitor, reply.visitorForm, false, true, reply.displayForm);
            // This is reset only when a welcome actually went out.
            visitor->UnansweredSince = -1;
        }
    }
    FlashUnlessInFront();
    Notify(4, "访客 " + NameOf(*visitor) + " 开始与您对话。");
    // Clears the balloon keyed "7", whichever visitor this is.
    services_.DelBalloonMsg("7", 7);
}

void ChatNotices::OnVisitorChattingWithOthersImpl(Visitor* visitor, Operator* op) {
    if (!visitor) return;
    Notify(5, "访客 " + NameOf(*visitor) + " 开始与客服 " + NameOf(op) + " 对话。");
    // Clears this visitor's balloon and the one keyed "7".
    services_.DelBalloonMsg(visitor->ID, 7);
    services_.DelBalloonMsg("7", 7);
}

void ChatNotices::OnVisitorOfflineImpl(Visitor* visitor) {
    if (!visitor) return;
    Notify(6, "访客 " + NameOf(*visitor) + " 离线了。");
}

void ChatNotices::OnEndCoBrowserImpl(Visitor* visitor, int result) {
    if (!visitor) return;
    // Any result other than 0 or 1 gives no notice.
    if (result == 0) Notify(6, "访客 " + NameOf(*visitor) + "拒绝了协同浏览。");
    if (result == 1) Notify(6, "访客 " + NameOf(*visitor) + "关闭了协同浏览。");
}

void ChatNotices::OnVisitorWaitForChattingImpl(Visitor* visitor) {
    if (!visitor) return;
    Notify(7, "访客: " + NameOf(*visitor) + " 请求对话。", "7");
}

void ChatNotices::OnMonitoringOperatorImpl(Operator* op) {
    if (!op) return;
    Notify(8, "客服 " + NameOf(op) + " 处于被监控状态。");
}

void ChatNotices::OnUnMonitoringOperatorImpl(Operator* op) {
    if (!op) return;
    Notify(9, "对客服 " + NameOf(op) + " 的监控被取消。");
}

void ChatNotices::OnOPMClosedOperatorImpl(Operator* op) {
    if (!op) return;
    Notify(10, "客服 " + NameOf(op) + " 被管理员强行关闭。");
}

void ChatNotices::OnVisitorSendMsgToMeImpl(Visitor* visitor, const std::string& line, int flag) {
    if (!visitor) return;
    // When the line counts as seen, the window is already in front, so no flash happens.
    FlashUnlessInFront();
    // The line counts as read only when the window is in front, this visitor is the current one
    // and the chat page is showing. Then the unread count goes to zero and no notice is raised.
    const bool seen = services_.IsForegroundWindow() && agent_.GetCurVisitor() == visitor &&
                      services_.IsChatPageInFront();
    if (seen) {
        visitor->NewMessageCount = 0;
        services_.UpdateChatWithMeNavigation(visitor);
        return;
    }
    // A received file (17) keeps its number: the dispatcher files it by its text.
    Notify(flag == 17 ? 17 : 11, "访客 " + NameOf(*visitor), LineDetail(line), visitor->ID);
    services_.UpdateChatWithMeNavigation(visitor);
}

void ChatNotices::OnVisitorTracingInfoImpl(Visitor* visitor, const std::string& url) {
    // A trace without a URL gives no notice.
    if (!visitor || url.empty()) return;
    Notify(12, "访客 " + NameOf(*visitor) + " 正在访问页面", url);
}

void ChatNotices::OnSystemInfoImpl(int flag, const std::string& text) {
    // A nonzero flag shows a balloon and a zero flag shows a dialog; notice 14 follows in either
    // case.
    if (flag) {
        services_.ShowSystemBalloon("系统消息:" + text);
    } else {
        // Shown after the server message's dispatch returned: a modal window inside it
        // would hold the receiving channel and let later messages in re-entrantly.
        QPointer<QWidget> owner(window_);
        const QString notice = QString::fromStdString(text);
        // The timer's context is this object, so the dialog is dropped if it is destroyed first.
        // The QPointer leaves the dialog without a parent if the window is gone by then. The text
        // is captured by value.
        QTimer::singleShot(0, this, [owner, notice] {
            auto* hint = new TFrmUpdateHint(owner ? owner->window() : nullptr);
            // The dialog deletes itself when closed; open() shows it without blocking this call.
            hint->setAttribute(Qt::WA_DeleteOnClose);
            hint->setObjectName("SystemNotice");
            hint->Prepare(notice);
            hint->open();
        });
    }
    Notify(14, "系统消息:" + text);
}

void ChatNotices::OnFileSendResultImpl(LMUpMessage* command, int result) {
    std::string visitorId, fileName;
    // Only the two file commands carry a receiver and a file name; any other command is ignored.
    if (auto* push = dynamic_cast<PushFile*>(command)) {
        visitorId = push->GetReceiverID();
        fileName = push->GetFileName();
    } else if (auto* shared = dynamic_cast<SendFreUFile*>(command)) {
        visitorId = shared->GetReceiverID();
        fileName = shared->GetFileName();
    } else {
        return;
    }
    // The line goes to the chat of the file's visitor, wherever the operator is now.
    Visitor* visitor = agent_.FindVisitor(visitorId);
    // If the visitor has left or has no open chat, the result line is dropped.
    if (!visitor || !visitor->CurChat) return;
    visitor->CurChat->AddLine(
        0, ChattingActivity::kPlain, ChattingActivity::kFromOperator,
        HtmlEscape(fileName) + (result == 1 ? "文件发送成功" : "文件发送失败"));
    // Only the displayed chat needs a redraw, so the change event fires only for the current
    // visitor.
    if (visitor == agent_.GetCurVisitor()) agent_.Events().CurChatChanged.Raise();
}

}  // namespace Kestrum::Velquin
