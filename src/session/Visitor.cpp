#include "session/Visitor.h"

#include "session/Activity.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

Visitor::Visitor(std::string id) : ID(std::move(id)) {}

Visitor::~Visitor() {
    if (index_) index_->Detach(*this);
    const std::string name = GetDisplayName();
    for (ChattingActivity* chat : PastChats)
        if (chat) chat->ChaterGone(name);
    if (CurChat) CurChat->ChaterGone(name);
}

std::string Visitor::GetDisplayName() const {
    const std::string& candidate = Kind == 1 ? TrustedName : Card.Name;
    return VelquinHelper::IsNotBlank(candidate) ? candidate : ID;
}

std::string Visitor::GetRecordID() const {
    return RecordID == "-1" ? std::string() : RecordID;
}

void Visitor::SetUserID(std::string userId) {
    if (index_ && !UserID.empty()) VisitorIndex::Remove(index_->byUser_, UserID, ID);
    UserID = std::move(userId);
    if (index_ && !UserID.empty()) VisitorIndex::Add(index_->byUser_, UserID, ID);
}

void Visitor::SetRecordID(std::string recordId) {
    if (index_) index_->RemoveRecord(RecordID, ID);
    RecordID = std::move(recordId);
    if (index_) index_->AddRecord(RecordID, ID);
}

void Visitor::SetChatDescs(std::vector<ChatDesc> descs) {
    if (index_)
        for (const ChatDesc& desc : ChatDescs) index_->RemoveRecord(desc.ChatId, ID);
    ChatDescs = std::move(descs);
    if (index_)
        for (const ChatDesc& desc : ChatDescs) index_->AddRecord(desc.ChatId, ID);
}

void VisitorIndex::Add(Postings& postings, const std::string& value, const std::string& id) {
    ++postings[value][id];
}

void VisitorIndex::Remove(Postings& postings, const std::string& value, const std::string& id) {
    auto it = postings.find(value);
    if (it == postings.end()) return;
    auto entry = it->second.find(id);
    if (entry == it->second.end()) return;
    if (--entry->second <= 0) it->second.erase(entry);
    if (it->second.empty()) postings.erase(it);
}

// Only valid record IDs are kept: the lookup never asks for any other.
void VisitorIndex::AddRecord(const std::string& recordId, const std::string& id) {
    if (VelquinHelper::IsValidChatID(recordId)) Add(byRecord_, recordId, id);
}

void VisitorIndex::RemoveRecord(const std::string& recordId, const std::string& id) {
    if (VelquinHelper::IsValidChatID(recordId)) Remove(byRecord_, recordId, id);
}

void VisitorIndex::Attach(Visitor& visitor) {
    if (visitor.index_ == this) return;
    if (visitor.index_) visitor.index_->Detach(visitor);
    visitor.index_ = this;
    if (!visitor.UserID.empty()) Add(byUser_, visitor.UserID, visitor.ID);
    AddRecord(visitor.RecordID, visitor.ID);
    for (const ChatDesc& desc : visitor.ChatDescs) AddRecord(desc.ChatId, visitor.ID);
}

void VisitorIndex::Detach(Visitor& visitor) {
    if (visitor.index_ != this) return;
    if (!visitor.UserID.empty()) Remove(byUser_, visitor.UserID, visitor.ID);
    RemoveRecord(visitor.RecordID, visitor.ID);
    for (const ChatDesc& desc : visitor.ChatDescs) RemoveRecord(desc.ChatId, visitor.ID);
    visitor.index_ = nullptr;
}

std::string VisitorIndex::FirstByUserID(const std::string& userId) const {
    auto it = byUser_.find(userId);
    return it == byUser_.end() || it->second.empty() ? std::string() : it->second.begin()->first;
}

std::string VisitorIndex::FirstByRecordID(const std::string& recordId) const {
    auto it = byRecord_.find(recordId);
    return it == byRecord_.end() || it->second.empty() ? std::string()
                                                       : it->second.begin()->first;
}

}  // namespace Kestrum::Velquin
