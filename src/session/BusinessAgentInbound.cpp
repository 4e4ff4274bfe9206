// The session object's handling of server messages: the frame (active check, the arrival
// event, one guard around the branch, the message freed in every case), the table from
// type code to branch and the steps several branches share.
#include <algorithm>
#include <string>

#include "config/ConfigModule.h"
#include "crm/ListContactCategoryResult.h"
#include "crm/Subject.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/PersonFAQ.h"
#include "protocol/down/AccountTypeInfo.h"
#include "protocol/down/AutoReply.h"
#include "protocol/down/Advertisement.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/ChaterIsTyping.h"
#include "protocol/down/ChaterLanguage.h"
#include "protocol/down/ChaterRefuseFileMsg.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/ClientInfoMsg.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/DelInfoMsg.h"
#include "protocol/down/EndCoBrowser.h"
#include "protocol/down/FaqFileMsg.h"
#include "protocol/down/FlowCapacityInfo.h"
#include "protocol/down/ForBiddenWordsMsg.h"
#include "protocol/down/FunctionControl.h"
#include "protocol/down/GroupInfo.h"
#include "protocol/down/HaveReceivedAFile.h"
#include "protocol/down/Info.h"
#include "protocol/down/InfoChaterAction.h"
#include "protocol/down/InstantTyping.h"
#include "protocol/down/InviteJoinMsg.h"
#include "protocol/down/JOINEDMSG_CHATERTOOPERATOR.h"
#include "protocol/down/JOINEDMSG_OPERATORTOCHATER_FOROPERATOR.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/down/LoginReceipt.h"
#include "protocol/down/MonitorMsg.h"
#include "protocol/down/OpNotifyMsg.h"
#include "protocol/down/OperatorChatNumberGroup.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/OperatorToOperatorMsg.h"
#include "protocol/down/OrderInfo.h"
#include "protocol/down/PersonInformation.h"
#include "protocol/down/PersonLogoutOrNotExistInfo.h"
#include "protocol/down/RefuseTransferInfo.h"
#include "protocol/down/RemoteForOperatorMsg.h"
#include "protocol/down/RemoteOperatingStep.h"
#include "protocol/down/RemoveVisitor.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/SmsChatMsg.h"
#include "protocol/down/SmsExpireMsg.h"
#include "protocol/down/SurferInfo.h"
#include "protocol/down/SurferRefuseInvite.h"
#include "protocol/down/TarvoForceQuite.h"
#include "protocol/down/TracingInfo.h"
#include "protocol/down/TransferChatInfo.h"
#include "protocol/down/TransferHistoryMsg.h"
#include "protocol/down/TrustfulVisitorGroup.h"
#include "protocol/down/TrustfulVisitorInfoUrlMsg.h"
#include "protocol/down/UnReplyLeavewordsHintMsg.h"
#include "protocol/down/WaitForAcceptInfo.h"
#include "protocol/down/ZarnikNewMessageNum.h"
#include "protocol/down/ZarnikWhiteUrlMsg.h"
#include "session/BusinessAgent.h"
#include "session/ChatFrameLines.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

namespace {

// The message as its class; the code is the element's `tp`, so a class whose element
// carried another code than its own is not applied as something it is not.
template <class T>
T* As(LMDownMessage& message) {
    // dynamic_cast returns null when the object is not a T or a class derived from it. This is how
    // the table below detects a message whose code and class disagree.
    return dynamic_cast<T*>(&message);
}

}  // namespace

// Takes ownership of one decoded message, and the unique_ptr frees it on every path. A null
// message or an inactive agent returns before any listener hears of it. Otherwise the arrival
// event is raised first, then the type branch runs. Each step has its own guard, so a listener
// that throws a std::exception does not stop the branch.
void BusinessAgent::LMDownMessageHandler(std::unique_ptr<LMDownMessage> message) {
    if (!message) return;
    // Freed when this returns, as its own class, whatever happens below.
    if (!Active) return;
    // Lives until the function returns, so the arrival event and the branch both run inside one
    // ModelOperation.
    ModelOperation operation(*this);
    try {
        events_.DownMessageArrived.Raise(message.get());
    } catch (const std::exception& e) {
        Log().Error(std::string("down to ui error") + e.what(), "");
    }
    try {
        // False comes back only for a code missing from the table. A message dropped for a class
        // mismatch is therefore logged as a warning there, and not again here as unhandled.
        if (!DispatchDownMessage(*message))
            Log().Debug("BusinessAgent::LMDownMessageHandler",
                        "unhandled type " + std::to_string(message->GetTp()));
    } catch (const std::exception& e) {
        Log().Error(std::string("down to ui error") + e.what(), "");
    }
}

// Returns true for every listed code, including 809 and codes whose class check fails. Only the
// default branch returns false. Each case returns through the macro, so no case falls into the
// next.
bool BusinessAgent::DispatchDownMessage(LMDownMessage& message) {
    // Calls the Apply of the message's class; a message whose class does not match its
    // code (a forged element) is dropped with a line.
#define VELQUIN_APPLY(Class)                \
    if (auto* typed = As<Class>(message)) { \
        Apply(*typed);                      \
    } else {                                \
        LogDropped(message, "", true);      \
    }                                       \
    return true
    // clang-format off
    switch (message.GetTp()) {
        // Example: tp 604 on a ChaterRefuseFileMsg object goes to Apply(ChaterRefuseFileMsg&). The
        // same code on an object of another class goes to LogDropped with an empty id at warning
        // level, and true is still returned.
        case 604: VELQUIN_APPLY(ChaterRefuseFileMsg);
        case 722: VELQUIN_APPLY(Advertisement);
        case 801: VELQUIN_APPLY(WaitForAcceptInfo);
        case 802: VELQUIN_APPLY(ChaterInfoGroup);
        case 803: VELQUIN_APPLY(SurferInfo);
        case 804: VELQUIN_APPLY(OperatorStatusInfoGroup);
        case 805: VELQUIN_APPLY(RefuseTransferInfo);
        case 806: VELQUIN_APPLY(PersonLogoutOrNotExistInfo);
        case 807: VELQUIN_APPLY(PersonInformation);
        case 808: VELQUIN_APPLY(LoginReceipt);
        case 809: return true;  // the server's version: nothing to apply
        case 813: VELQUIN_APPLY(ChaterToOperatorMsg);
        case 814: VELQUIN_APPLY(MonitorMsg);
        case 815: VELQUIN_APPLY(InstantTyping);
        case 816: VELQUIN_APPLY(FAQ);
        case 817: VELQUIN_APPLY(TracingInfo);
        case 818: VELQUIN_APPLY(ChaterIsTyping);
        case 820: VELQUIN_APPLY(Info);
        case 823: VELQUIN_APPLY(TransferChatInfo);
        case 824: VELQUIN_APPLY(GroupInfo);
        case 825: VELQUIN_APPLY(OperatorToOperatorMsg);
        case 826: VELQUIN_APPLY(SurferRefuseInvite);
        case 827: VELQUIN_APPLY(CannedUrl);
        case 828: VELQUIN_APPLY(TransferHistoryMsg);
        case 829: VELQUIN_APPLY(ConfigMsg);
        case 831: VELQUIN_APPLY(FlowCapacityInfo);
        case 833: VELQUIN_APPLY(AccountTypeInfo);
        case 834: VELQUIN_APPLY(Favor);
        case 835: VELQUIN_APPLY(HaveReceivedAFile);
        case 836: VELQUIN_APPLY(Subject);
        case 837: VELQUIN_APPLY(ListContactCategoryResult);
        case 842: VELQUIN_APPLY(ChaterLanguage);
        case 844: VELQUIN_APPLY(TrustfulVisitorGroup);
        case 846: VELQUIN_APPLY(TrustfulVisitorInfoUrlMsg);
        case 847: VELQUIN_APPLY(FUF);
        case 848: VELQUIN_APPLY(PersonFAQ);
        case 850: VELQUIN_APPLY(UnReplyLeavewordsHintMsg);
        case 852: VELQUIN_APPLY(SKILLS);
        case 853: VELQUIN_APPLY(JOINEDMSG_OPERATORTOCHATER_FOROPERATOR);
        case 854: VELQUIN_APPLY(JOINEDMSG_CHATERTOOPERATOR);
        case 855: VELQUIN_APPLY(InviteJoinMsg);
        case 859: VELQUIN_APPLY(ClientInfoMsg);
        case 860: VELQUIN_APPLY(InfoChaterAction);
        case 861: VELQUIN_APPLY(EndCoBrowser);
        case 863: VELQUIN_APPLY(FaqFileMsg);
        case 864: VELQUIN_APPLY(AutoReply);
        case 865: VELQUIN_APPLY(FunctionControl);
        case 866: VELQUIN_APPLY(RemoteOperatingStep);
        case 867: VELQUIN_APPLY(RemoveVisitor);
        case 868: VELQUIN_APPLY(OperatorChatNumberGroup);
        case 870: VELQUIN_APPLY(OrderInfo);
        case 8001: VELQUIN_APPLY(SmsChatMsg);
        case 8003: VELQUIN_APPLY(DelInfoMsg);
        case 8004: VELQUIN_APPLY(SmsExpireMsg);
        case 8014: VELQUIN_APPLY(ForBiddenWordsMsg);
        case 8015: VELQUIN_APPLY(RemoteForOperatorMsg);
        case 8017: VELQUIN_APPLY(ZarnikNewMessageNum);
        case 8018: VELQUIN_APPLY(ZarnikWhiteUrlMsg);
        case 8032: VELQUIN_APPLY(TarvoForceQuite);
        case 8688: VELQUIN_APPLY(OpNotifyMsg);
        default: return false;
    }
    // clang-format on
#undef VELQUIN_APPLY
}

// --- shared steps ---

std::string BusinessAgent::ServerTimeText(int64_t ms, bool shortYear) {
    std::string text = FormatDateTimeText(ms, 28800);  // "yyyy-mm-dd hh:mm:ss"
    // A text shorter than 16 characters cannot hold both date and minutes, so it is returned whole
    // rather than cut.
    if (text.size() < 16) return text;
    // Both forms drop the seconds. From "yyyy-mm-dd hh:mm:ss", substr(2, 14) gives "yy-mm-dd
    // hh:mm" and substr(0, 16) gives "yyyy-mm-dd hh:mm".
    return shortYear ? text.substr(2, 14) : text.substr(0, 16);
}

// Logs "type <tp> id <id>" under the dispatcher's tag, at warning level when warn is set and debug
// otherwise. The table passes an empty id.
void BusinessAgent::LogDropped(const LMDownMessage& message, const std::string& id, bool warn) {
    std::string text = "type " + std::to_string(message.GetTp()) + " id " + id;
    if (warn)
        Log().Warn("BusinessAgent::LMDownMessageHandler", text);
    else
        Log().Debug("BusinessAgent::LMDownMessageHandler", text);
}

// A known visitor is returned untouched. Only a new one gets the message's server URL, a grid
// refresh mark and possibly the info request. A null result from AddVisitor is logged as a warning
// and returned as null.
Visitor* BusinessAgent::FindOrCreateVisitor(const std::string& visitorId, int32_t visitorType,
                                            const LMDownMessage& message) {
    if (Visitor* known = FindVisitor(visitorId)) return known;
    Visitor* visitor = AddVisitor(visitorId);
    if (!visitor) {
        LogDropped(message, visitorId, true);
        return nullptr;
    }
    visitor->ServerUrl = message.GetServerUrl();
    GridUpdateCache.Add(visitor->ID);
    // A web visitor's details (browser, system, screen) are asked for while some visitor
    // is current; the first visitor of a login, seen while nobody is, asks for none.
    if ((visitorType == 0 || visitorType == 1) && curVisitor_)
        ActionGetVisitorInfo(visitor->ID, message.GetServerUrl());
    return visitor;
}

void BusinessAgent::SetPlace(Visitor& visitor, const std::string& country,
                             const std::string& province, const std::string& city) {
    // Location joins country, province and city with no separator, leaving out a country equal to
    // the literal. Country X, province P and city C give "XPC"; the literal with P and C gives
    // "PC".
    visitor.Location = (country == "中国" ? std::string() : country) + province + city;
    visitor.Country = country;
    visitor.Province = province;
    visitor.City = city;
}

// Moves the open chat, if any, to PastChats with its end time and clears CurChat, so a second call
// does nothing. With withOperator, the chat's operator loses every copy of it from Chats and gains
// it in EndedChats. A chat without an operator skips this step.
void BusinessAgent::ArchiveOpenChat(Visitor& visitor, int64_t time, bool withOperator) {
    ChattingActivity* chat = visitor.CurChat;
    if (!chat) return;
    chat->Ended = true;
    chat->EndTime = time;
    visitor.PastChats.push_back(chat);
    visitor.CurChat = nullptr;
    if (withOperator) {
        if (Operator* op = chat->GetOp()) {
            auto& chats = op->Chats;
            chats.erase(std::remove(chats.begin(), chats.end(), chat), chats.end());
            op->EndedChats.push_back(chat);
        }
    }
}

void BusinessAgent::EndOwnChat(Visitor& visitor, int64_t time) {
    // Raised before the check below, so the balloon is cleared even when no chat is open.
    events_.DelBalloonMsg.Raise(visitor.ID, 11);
    if (!visitor.CurChat) return;
    const std::string& name = visitor.GetDisplayName();
    visitor.CurChat->AddLine(0, ChattingActivity::kPlain, 0,
                             ChatFrameLines::EndLine(name, ServerTimeText(time)));
}

void BusinessAgent::EndOwnChatOnLeave(Visitor& visitor, int64_t time, int stateBefore) {
    EndOwnChat(visitor, time);
    // A chat the visitor wrote in waits for its evaluation, unless I was handing it over.
    if (stateBefore != 4 && visitor.WrittenFlag) {
        // An evaluated chat is not queued again. The written flag is still cleared, so a later
        // leave does not queue it either.
        if (!visitor.Evaluated)
            QueueEvaluation(visitor.ID, visitor.GetRawRecordID(), visitor.Ckid,
                            visitor.GetDisplayName(), visitor.QuestionType, visitor.ChatGrade,
                            visitor.Details().ChatMemo, visitor.Details().ChatSubject, false);
        visitor.WrittenFlag = false;
    }
}

void BusinessAgent::NotifyChatChanged(const Visitor& visitor) {
    // Compared by address: only the visitor shown as current triggers the event.
    if (curVisitor_ == &visitor) events_.CurChatChanged.Raise();
}

void BusinessAgent::EndCurVisit(Visitor& visitor, int64_t time) {
    // The open visit, if any, is closed with the time, appended to VisitList and cleared, so a
    // repeated call does nothing.
    if (!visitor.CurVisit) return;
    visitor.CurVisit->Ended = true;
    visitor.CurVisit->EndTime = time;
    visitor.VisitList.push_back(visitor.CurVisit);
    visitor.CurVisit = nullptr;
}

void BusinessAgent::LeaveVisitor(Visitor& visitor, int64_t time) {
    // The leave time is set before the state change and the offline event, so listeners of both
    // already see it.
    visitor.LeaveTime = time;
    SetVisitorState(&visitor, 16);
    events_.VisitorOffline.Raise(&visitor);
    // The current visitor goes through SetCurVisitor, so the panes that show it let go.
    if (curVisitor_ == &visitor && !AppConfig::FilterConfig::Instance().GetViewOffline())
        SetCurVisitor(nullptr);
    // Marked for the grid whether or not the selection was cleared above.
    GridUpdateCache.Add(visitor.ID);
}

void BusinessAgent::QueueEvaluation(const std::string& visitorId, const std::string& recordId,
                                    const std::string& ckid, const std::string& name,
                                    const std::string& questionType, int32_t grade,
                                    const std::string& memo, const std::string& subject, bool sms) {
    auto& evalue = AppConfig::EvalueConfig::Instance();
    if (evalue.GetIsCloseEvalueWnd()) return;
    // Comparing the count before and after Add tells whether a new entry was created. A null entry
    // or an unchanged count raises no event.
    int before = WaitingEvaluations.Count();
    TWaitForEvalue* entry = WaitingEvaluations.Add(visitorId, recordId, ckid, name, questionType,
                                                   grade, subject, memo, sms);
    if (entry && WaitingEvaluations.Count() > before)
        events_.WaitForEvalueComing.Raise(entry, 1, evalue.GetChatEndBeginEvalue());
}

}  // namespace Kestrum::Velquin
