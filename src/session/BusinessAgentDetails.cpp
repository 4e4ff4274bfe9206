// Server messages that add details to known visitors (language, client data, orders) and
// the SMS conversations of phone visitors.
#include <cstdio>
#include <string>

#include "config/ConfigModule.h"
#include "protocol/down/ChaterLanguage.h"
#include "protocol/down/ClientInfoMsg.h"
#include "protocol/down/OrderInfo.h"
#include "protocol/down/SmsChatMsg.h"
#include "protocol/down/SmsExpireMsg.h"
#include "protocol/down/TrustfulVisitorGroup.h"
#include "protocol/down/TrustfulVisitorInfoUrlMsg.h"
#include "session/BusinessAgent.h"
#include "session/SmsRules.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

// The language always changes and the visitor always goes into the grid refresh cache. A chat line
// is added only when the visitor is in state 2 or 4 and has a current chat. An unknown visitor ID
// is logged and dropped, and nothing changes.
void BusinessAgent::Apply(ChaterLanguage& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    // The old value is copied before it is overwritten, because the grey notice shows both the old
    // and the new language.
    const std::string old = visitor->Language;
    visitor->Language = m.lan;
    const int32_t state = visitor->GetState();
    // In any other state, or with no current chat, the language changes without a chat line or a
    // chat notification.
    if ((state == 2 || state == 4) && visitor->CurChat) {
        visitor->CurChat->AddLine(0, ChattingActivity::kPlain, 0,
                                  "<font size='3' color='#999999'>访客端语种由 " + HtmlEscape(old) +
                                      " 变为 " + HtmlEscape(m.lan) + "</font>");
        NotifyChatChanged(*visitor);
    }
    GridUpdateCache.Add(visitor->ID);
}

// The browser, OS and screen texts are replaced, each with a fixed label in front. A field sent
// empty still leaves its label, for example "屏幕:" alone.
void BusinessAgent::Apply(ClientInfoMsg& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    Visitor::ClientInfo& client = visitor->EditDetails().Client;
    client.Browser = "浏览器:" + m.browser;
    client.OS = "操作系统:" + m.opsys;
    client.Screen = "屏幕:" + m.screen;
    // The event fires only when this visitor is the one currently shown. Other visitors get their
    // data stored without any signal.
    if (visitor == curVisitor_) events_.ClientInfo.Raise();
}

// Each entry of the message is handled on its own. An unknown visitor ID is logged and skipped,
// and the remaining entries are still applied.
void BusinessAgent::Apply(OrderInfo& m) {
    for (const auto& [visitorId, rows] : m.orders) {
        Visitor* visitor = FindVisitor(visitorId);
        if (!visitor) {
            LogDropped(m, visitorId);
            continue;
        }
        // The rows are stored under the visitor's own ID. A later message for the same visitor
        // replaces the earlier rows instead of adding to them.
        visitor->EditDetails().Orders[visitorId] = rows;
    }
}

void BusinessAgent::Apply(SmsChatMsg& m) {
    // Without a phone number there is no key to file the message under, so it is dropped.
    if (m.ph.empty()) return LogDropped(m, m.ph, true);
    // For a new number, operator[] inserts an empty pointer, and the object is created below. The
    // map owns each PhoneVisitor.
    auto& slot = PhoneVisitors[m.ph];
    if (!slot) {
        slot = std::make_unique<PhoneVisitor>();
        slot->PhoneNumber = m.ph;
    }
    PhoneVisitor* phone = slot.get();
    if (!phone->TreeNode) {
        // A conversation the SMS pane does not show: a fresh one. One still held with
        // lines (never closed) is kept in the history rather than lost.
        if (phone->CurActivity && !phone->CurActivity->Items.empty())
            phone->History.push_back(std::move(phone->CurActivity));
        // While TreeNode stays null, every incoming message starts a new activity. The previous
        // activity moves to History only if it has lines; an empty one is simply replaced.
        phone->CurActivity = std::make_unique<PhoneVisitorActivity>();
        phone->CurActivity->RecordID = m.smsId;
        // The header takes its time text from the first 16 characters of the clock's shown time.
        // The item's own time comes from the message.
        phone->CurActivity->Items.emplace_back(
            m.GetTm(),
            "<b><font size='3' color='#ff8833'>与手机访客 " + HtmlEscape(phone->PhoneNumber) +
                " 的对话开始于" + clock_->ShownTimeText().substr(0, 16) + "</font></b>",
            2);
    } else if (!phone->CurActivity) {
        // Once the conversation is shown but has no activity, for example after an expiry moved it
        // to History, a new activity starts without a header line.
        phone->CurActivity = std::make_unique<PhoneVisitorActivity>();
        phone->CurActivity->RecordID = m.smsId;
    }
    // SmsRecordID always follows the latest message. The activity's RecordID keeps the ID of the
    // message that created it.
    phone->SmsRecordID = m.smsId;
    // Only the exact text "1" counts as the operator's side. Any other value, including an empty
    // one, is treated as the visitor's.
    const bool fromOperator = m.ty == "1";
    // An SMS is text: markup in it shows as the characters typed.
    phone->CurActivity->Items.emplace_back(m.GetTm(), SmsRules::SmsTextToHtml(m.text),
                                           fromOperator ? 0 : 1);
    if (!fromOperator) {
        // The count of incoming messages stops at INT32_MAX instead of overflowing.
        if (phone->SmsCount < INT32_MAX) ++phone->SmsCount;
        events_.SmsChatMsg.Raise(phone, true);
    } else {
        events_.SmsChatMsg.Raise(phone, false);
    }
}

// The message closes the conversation: it appends an end line, resets the counter, moves the
// activity to History, notifies listeners and queues an evaluation. An unknown number only logs an
// error.
void BusinessAgent::Apply(SmsExpireMsg& m) {
    PhoneVisitor* phone = FindPhoneVisitor(m.ph);
    if (!phone) {
        Log().Error("LM_D_TYPE_SMSEXPIREMSG", "visitor is Null " + m.ph);
        return;
    }
    if (phone->CurActivity)
        phone->CurActivity->Items.emplace_back(
            m.GetTm(),
            "<b><font size='3' color='#ff8833'>与手机访客 " + HtmlEscape(phone->PhoneNumber) +
                " 的对话结束于" + clock_->ShownTimeText().substr(0, 16) + "</font></b>",
            2);
    // The counter is reset even when there is no current activity.
    phone->SmsCount = 0;
    // After the move, CurActivity is null. The next SMS therefore opens a new activity (see the
    // branch at 79 when TreeNode is set).
    if (phone->CurActivity) phone->History.push_back(std::move(phone->CurActivity));
    if (phone == curPhoneVisitor_) {
        curPhoneVisitor_ = nullptr;
        events_.CurPhoneChatChanged.Raise();
    }
    events_.SmsChatClosed.Raise(phone);
    // The evaluation is queued even when no activity existed. The phone number fills three of its
    // arguments, and the last SMS record ID fills another.
    QueueEvaluation(phone->PhoneNumber, phone->SmsRecordID, phone->PhoneNumber, phone->PhoneNumber,
                    "", 0, "", "", true);
}

}  // namespace Kestrum::Velquin

// ----- trusted customers -----

namespace Kestrum::Velquin {

// Each known visitor in the group becomes Kind 1 and gets its user ID and trusted details
// overwritten from the entry. Unknown IDs are logged and skipped.
void BusinessAgent::Apply(TrustfulVisitorGroup& m) {
    for (TrustfulVisitor& entry : m.items) {
        Visitor* visitor = FindVisitor(entry.vid);
        if (!visitor) {
            LogDropped(m, entry.vid);
            continue;
        }
        visitor->Kind = 1;
        visitor->SetUserID(entry.uid);
        Visitor::DetailPart& details = visitor->EditDetails();
        details.TrustedVid = entry.vid;
        details.TrustedCity = entry.city;
        details.Corp = entry.corp;
        details.TrustedLoginName = entry.lna;
        details.LoginType = entry.lty;
        visitor->TrustedName = entry.vna;
        details.Products = entry.products;
        details.UserMemo = entry.usermemo;
        details.InstallAddr = entry.installaddr;
        details.TrustLevel = entry.gra;
        details.CertificateNum = entry.certificatenum;
        details.UserType = entry.ty;
        // An empty business value keeps whatever was stored before. Every other field is
        // overwritten even when it is empty.
        if (!entry.business.empty()) details.Business = entry.business;
        // Only a chat held by this session's own operator gets the warning and the notification.
        if (visitor->CurChat && visitor->CurChat->GetOp() == GetOwnOperator()) {
            // The blue warning line, about an unsatisfied rating within the last month, is added
            // only when bs is set. The chat is notified either way.
            if (entry.bs)
                visitor->CurChat->AddLine(
                    0, ChattingActivity::kPlain, 0,
                    "<font size='3' "
                    "color='#0000FF'>"
                    "【温馨提示】：该访客最近一个月有过不满意评价记录，请谨慎处理。</font>");
            NotifyChatChanged(*visitor);
        }
        // The event receives the address of the entry inside the message, not of the visitor.
        events_.TrustfulVisitorChanged.Raise(&entry);
        GridUpdateCache.Add(entry.vid);
    }
}

// Nothing is stored here; the message goes straight to listeners.
void BusinessAgent::Apply(TrustfulVisitorInfoUrlMsg& m) {
    events_.TrustfulVisitorInfoUrl.Raise(&m);
}

}  // namespace Kestrum::Velquin
