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

const std::string& Visitor::GetDisplayName() const {
    const std::string& candidate = Kind == 1 ? TrustedName : Card.Name;
    return VelquinHelper::IsNotBlank(candidate) ? candidate : ID;
}

std::string Visitor::GetRecordID() const {
    return RecordID == "-1" ? std::string() : RecordID;
}

void Visitor::SetUserID(std::string userId) {
    if (index_ && !UserID.empty()) VisitorIndex::Remove(index_->byUser_, UserID, *this);
    UserID = std::move(userId);
    if (index_ && !UserID.empty()) VisitorIndex::Add(index_->byUser_, UserID, *this);
}

void Visitor::SetRecordID(std::string recordId) {
    if (index_) index_->RemoveRecord(RecordID, *this);
    RecordID = std::move(recordId);
    if (index_) index_->AddRecord(RecordID, *this);
}

void Visitor::SetChatDescs(std::vector<ChatDesc> descs) {
    if (index_)
        for (const ChatDesc& desc : ChatDescs) index_->RemoveRecord(desc.ChatId, *this);
    ChatDescs = std::move(descs);
    if (index_)
        for (const ChatDesc& desc : ChatDescs) index_->AddRecord(desc.ChatId, *this);
}

void VisitorIndex::Add(Postings& postings, const std::string& value, Visitor& visitor) {
    auto it = postings.carriers.try_emplace(value).first;
    auto& carrier = it->second[visitor.ID];
    carrier.first = &visitor;
    ++carrier.second;
    postings.first.Set(it->first, it->second.begin()->second.first);
}

void VisitorIndex::Remove(Postings& postings, const std::string& value, const Visitor& visitor) {
    auto it = postings.carriers.find(value);
    if (it == postings.carriers.end()) return;
    auto entry = it->second.find(visitor.ID);
    if (entry == it->second.end()) return;
    if (--entry->second.second <= 0) it->second.erase(entry);
    if (it->second.empty()) {
        postings.first.Erase(value);
        postings.carriers.erase(it);
    } else {
        postings.first.Set(it->first, it->second.begin()->second.first);
    }
}

// Only valid record IDs are kept: the lookup never asks for any other.
void VisitorIndex::AddRecord(const std::string& recordId, Visitor& visitor) {
    if (VelquinHelper::IsValidChatID(recordId)) Add(byRecord_, recordId, visitor);
}

void VisitorIndex::RemoveRecord(const std::string& recordId, const Visitor& visitor) {
    if (VelquinHelper::IsValidChatID(recordId)) Remove(byRecord_, recordId, visitor);
}

void VisitorIndex::Attach(Visitor& visitor) {
    if (visitor.index_ == this) return;
    if (visitor.index_) visitor.index_->Detach(visitor);
    visitor.index_ = this;
    byId_.Set(visitor.ID, &visitor);
    if (!visitor.UserID.empty()) Add(byUser_, visitor.UserID, visitor);
    AddRecord(visitor.RecordID, visitor);
    for (const ChatDesc& desc : visitor.ChatDescs) AddRecord(desc.ChatId, visitor);
}

void VisitorIndex::Detach(Visitor& visitor) {
    if (visitor.index_ != this) return;
    if (byId_.Find(visitor.ID) == &visitor) byId_.Erase(visitor.ID);
    if (!visitor.UserID.empty()) Remove(byUser_, visitor.UserID, visitor);
    RemoveRecord(visitor.RecordID, visitor);
    for (const ChatDesc& desc : visitor.ChatDescs) RemoveRecord(desc.ChatId, visitor);
    visitor.index_ = nullptr;
}

}  // namespace Kestrum::Velquin
