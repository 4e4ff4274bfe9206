/*
 * Implements RecordSessionView over MemoryRecordSession's public maps and fields, so a test fills
 * visitors, sessions and the current visitor directly and then inspects what the record code
 * changed. Readers return copies, or nullopt or empty values for unknown IDs. Every setter goes
 * through Find and does nothing for a visitor ID that is not in the map. VisitorPropertyChanged
 * only appends the ID to propertyChanged, so a test can check which events were raised and in what
 * order.
 */
#include "crm/MemoryRecordSession.h"

#include <utility>

namespace Kestrum::Velquin {

MemoryRecordSession::Visitor& MemoryRecordSession::Add(VisitorInfo info) {
    // The key is copied before info is moved into the entry.
    std::string id = info.id;
    Visitor& v = visitors[id];
    // operator[] inserts a new visitor or reuses an existing one. The reset clears a replaced
    // visitor's chats, records, evaluation and paging, so Add never merges with old state.
    v = Visitor{};
    v.info = std::move(info);
    return v;
}

// The pointer points into the map and stays valid until that visitor is erased.
MemoryRecordSession::Visitor* MemoryRecordSession::Find(const std::string& visitorId) {
    auto it = visitors.find(visitorId);
    return it == visitors.end() ? nullptr : &it->second;
}

std::optional<RecordSessionView::VisitorInfo> MemoryRecordSession::FindVisitor(
    const std::string& visitorId) const {
    auto it = visitors.find(visitorId);
    if (it == visitors.end()) return std::nullopt;
    return it->second.info;
}

// Visitors are walked in key order, and the first match wins. When several visitors share a chat
// ID, the one with the smallest visitor ID is returned.
std::optional<std::string> MemoryRecordSession::FindVisitorByChatId(
    const std::string& chatId) const {
    for (const auto& [id, v] : visitors) {
        if (v.info.currentChatRecordId == chatId) return id;
        for (const auto& chat : v.chats)
            if (chat.ChatId == chatId) return id;
    }
    return std::nullopt;
}

// The value is returned as set, without checking that such a visitor exists.
std::optional<std::string> MemoryRecordSession::CurrentVisitorId() const {
    return currentVisitor;
}

std::optional<std::string> MemoryRecordSession::SessionIdForServer(
    const std::string& serverUrl) const {
    auto it = sessions.find(serverUrl);
    if (it == sessions.end()) return std::nullopt;
    return it->second;
}

std::string MemoryRecordSession::MainSessionId() const {
    return mainSession;
}

std::string MemoryRecordSession::CachePrefix() const {
    return cachePrefix;
}

// Gives nothing for an unknown visitor and for an unknown chat alike.
std::optional<ChatDetail> MemoryRecordSession::FindChatRecord(const std::string& visitorId,
                                                              const std::string& chatId) const {
    auto it = visitors.find(visitorId);
    if (it == visitors.end()) return std::nullopt;
    auto rec = it->second.chatRecords.find(chatId);
    if (rec == it->second.chatRecords.end()) return std::nullopt;
    return rec->second;
}

void MemoryRecordSession::SetCard(const std::string& visitorId, const ContactDetail& card) {
    if (Visitor* v = Find(visitorId)) v->info.card = card;
}

std::vector<ChatDesc> MemoryRecordSession::GetChats(const std::string& visitorId) const {
    auto it = visitors.find(visitorId);
    return it == visitors.end() ? std::vector<ChatDesc>{} : it->second.chats;
}

void MemoryRecordSession::SetChats(const std::string& visitorId, std::vector<ChatDesc> chats) {
    if (Visitor* v = Find(visitorId)) v->chats = std::move(chats);
}

// Keyed by the record's own ChatId, so saving twice replaces the first record.
void MemoryRecordSession::SetChatRecord(const std::string& visitorId, const ChatDetail& chat) {
    if (Visitor* v = Find(visitorId)) v->chatRecords[chat.ChatId] = chat;
}

void MemoryRecordSession::EraseChatRecord(const std::string& visitorId,
                                          const std::string& chatId) {
    if (Visitor* v = Find(visitorId)) v->chatRecords.erase(chatId);
}

void MemoryRecordSession::ClearChatRecords(const std::string& visitorId) {
    if (Visitor* v = Find(visitorId)) v->chatRecords.clear();
}

void MemoryRecordSession::SetCurrentChatEvaluation(const std::string& visitorId,
                                                   const std::string& subject,
                                                   const std::string& comment, int grade) {
    if (Visitor* v = Find(visitorId)) {
        v->currentSubject = subject;
        v->currentComment = comment;
        v->currentGrade = grade;
    }
}

// The numbers are stored as given, without checks.
void MemoryRecordSession::SetChatPaging(const std::string& visitorId, int total, int pageCount,
                                        int currentPage) {
    if (Visitor* v = Find(visitorId)) {
        v->chatTotal = total;
        v->chatPageCount = pageCount;
        v->chatCurrentPage = currentPage;
    }
}

// The visitor is not looked up, and repeated IDs are kept, one per call.
void MemoryRecordSession::VisitorPropertyChanged(const std::string& visitorId) {
    propertyChanged.push_back(visitorId);
}

}  // namespace Kestrum::Velquin
