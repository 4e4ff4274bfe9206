#include "session/SessionRecordView.h"

#include <utility>

#include "net/AgentChannel.h"
#include "session/BusinessAgent.h"

namespace Kestrum::Velquin {

Visitor* SessionRecordView::Find(const std::string& visitorId) const {
    return agent_.FindVisitor(visitorId);
}

std::optional<RecordSessionView::VisitorInfo> SessionRecordView::FindVisitor(
    const std::string& visitorId) const {
    const Visitor* v = Find(visitorId);
    if (!v) return std::nullopt;
    VisitorInfo info;
    info.id = v->ID;
    info.kind = v->Kind;
    info.cookieId = v->Ckid;
    info.userId = v->GetUserID();
    info.serverUrl = v->ServerUrl;
    info.currentChatRecordId = v->GetRawRecordID();
    info.card = v->Card();
    return info;
}

std::optional<std::string> SessionRecordView::FindVisitorByChatId(const std::string& chatId) const {
    const Visitor* v = agent_.FindVisitorByRecordID(chatId);
    if (!v) return std::nullopt;
    return v->ID;
}

std::optional<std::string> SessionRecordView::CurrentVisitorId() const {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v) return std::nullopt;
    return v->ID;
}

std::optional<std::string> SessionRecordView::SessionIdForServer(
    const std::string& serverUrl) const {
    const AgentChannel* channel = agent_.GetControllerByServer(serverUrl);
    if (!channel) return std::nullopt;
    return channel->GetSessionId();
}

std::string SessionRecordView::MainSessionId() const {
    return agent_.GetMainSessionId();
}

std::string SessionRecordView::CachePrefix() const {
    return agent_.GetCachePrefix();
}

std::vector<ChatDesc> SessionRecordView::GetChats(const std::string& visitorId) const {
    const Visitor* v = Find(visitorId);
    return v ? v->GetChatDescs() : std::vector<ChatDesc>{};
}

std::optional<ChatDetail> SessionRecordView::FindChatRecord(const std::string& visitorId,
                                                            const std::string& chatId) const {
    const Visitor* v = Find(visitorId);
    if (!v) return std::nullopt;
    auto it = v->Details().ChatDetails.find(chatId);
    if (it == v->Details().ChatDetails.end()) return std::nullopt;
    return it->second;
}

void SessionRecordView::SetCard(const std::string& visitorId, const ContactDetail& card) {
    if (Visitor* v = Find(visitorId)) v->SetCard(card);
}

void SessionRecordView::SetChats(const std::string& visitorId, std::vector<ChatDesc> chats) {
    if (Visitor* v = Find(visitorId)) v->SetChatDescs(std::move(chats));
}

void SessionRecordView::SetChatRecord(const std::string& visitorId, const ChatDetail& chat) {
    if (Visitor* v = Find(visitorId)) v->EditDetails().ChatDetails[chat.ChatId] = chat;
}

void SessionRecordView::EraseChatRecord(const std::string& visitorId, const std::string& chatId) {
    if (Visitor* v = Find(visitorId)) v->EditDetails().ChatDetails.erase(chatId);
}

void SessionRecordView::ClearChatRecords(const std::string& visitorId) {
    if (Visitor* v = Find(visitorId)) v->EditDetails().ChatDetails.clear();
}

void SessionRecordView::SetCurrentChatEvaluation(const std::string& visitorId,
                                                 const std::string& subject,
                                                 const std::string& comment, int grade) {
    if (Visitor* v = Find(visitorId)) {
        v->EditDetails().ChatSubject = subject;
        v->EditDetails().ChatMemo = comment;
        v->ChatGrade = grade;
    }
}

void SessionRecordView::SetChatPaging(const std::string& visitorId, int total, int pageCount,
                                      int currentPage) {
    if (Visitor* v = Find(visitorId)) {
        v->EditDetails().ChatDescTotal = total;
        v->EditDetails().ChatDescPageCount = pageCount;
        v->EditDetails().ChatDescPage = currentPage;
    }
}

void SessionRecordView::VisitorPropertyChanged(const std::string& visitorId) {
    if (Visitor* v = Find(visitorId)) agent_.Events().VisitorPropertyChanged.Raise(v);
}

}  // namespace Kestrum::Velquin
