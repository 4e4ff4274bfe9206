/*
 * Implements the visitor's lazily made parts and the VisitorIndex that finds visitors by ID, user
 * ID and record IDs. Each indexed setter removes the visitor's postings under the old value before
 * assigning, then adds them under the new one, so the index holds only values the visitor still
 * carries. Add and Remove keep, per value, a carrier list sorted by ID with counts, and point the
 * lookup table's entry at the list's first carrier.
 */
#include "session/Visitor.h"

#include <algorithm>

#include "session/Activity.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

Visitor::Visitor(std::string id) : ID(std::move(id)) {}

Visitor::~Visitor() {
    // Detaching first leaves no index entry pointing at the dying visitor. The name is copied
    // before the chats are told, because GetDisplayName returns a reference into this object.
    if (index_) index_->Detach(*this);
    const std::string name = GetDisplayName();
    for (ChattingActivity* chat : PastChats)
        if (chat) chat->ChaterGone(name);
    if (CurChat) CurChat->ChaterGone(name);
}

const std::string& Visitor::GetDisplayName() const {
    const std::string& candidate = Kind == 1 ? TrustedName : cardName_;
    return VelquinHelper::IsNotBlank(candidate) ? candidate : ID;
}

const Visitor::DetailPart& Visitor::Details() const {
    // One shared empty instance serves every visitor's reads, so reading never allocates.
    static const DetailPart kNone;
    return details_ ? *details_ : kNone;
}

Visitor::DetailPart& Visitor::EditDetails() {
    if (!details_) details_ = std::make_unique<DetailPart>();
    return *details_;
}

void Visitor::ClearChatEvaluation() {
    if (!details_) return;
    details_->ChatSubject.clear();
    details_->ChatMemo.clear();
}

void Visitor::SetCardName(std::string name) {
    if (card_) card_->Name = name;
    cardName_ = std::move(name);
}

const ContactDetail& Visitor::Card() const {
    // Made on a const read (card_ is mutable), with the name copied in; this does not mark the
    // card as loaded.
    if (!card_) {
        card_ = std::make_unique<ContactDetail>();
        card_->Name = cardName_;
    }
    return *card_;
}

void Visitor::SetCard(ContactDetail card) {
    cardName_ = card.Name;
    cardLoaded_ = true;
    // An existing card is assigned in place, so a reference from an earlier Card() sees the new
    // contents.
    if (card_)
        *card_ = std::move(card);
    else
        card_ = std::make_unique<ContactDetail>(std::move(card));
}

std::string Visitor::GetRecordID() const {
    return RecordID == "-1" ? std::string() : RecordID;
}

void Visitor::SetUserID(std::string userId) {
    // The old value is removed while UserID still holds it; assigning first would leave the old
    // entry naming this visitor. Empty user IDs are never indexed.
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

VisitorIndex::Carriers::iterator VisitorIndex::Position(Carriers& carriers,
                                                        const std::string& visitorId) {
    return std::lower_bound(carriers.begin(), carriers.end(), visitorId,
                            [](const std::pair<Visitor*, int>& carrier, const std::string& id) {
                                return carrier.first->ID < id;
                            });
}

void VisitorIndex::Add(Postings& postings, const std::string& value, Visitor& visitor) {
    // The table's key is the map node's own string, whose bytes stay in place while the node
    // lives. The counts let one visitor carry a value twice, as RecordID and in a ChatDesc, and
    // keep the value until both are removed.
    auto it = postings.carriers.try_emplace(value).first;
    Carriers& carriers = it->second;
    auto at = Position(carriers, visitor.ID);
    if (at == carriers.end() || at->first->ID != visitor.ID) at = carriers.insert(at, {nullptr, 0});
    at->first = &visitor;
    ++at->second;
    postings.first.Set(it->first, carriers.front().first);
}

void VisitorIndex::Remove(Postings& postings, const std::string& value, const Visitor& visitor) {
    auto it = postings.carriers.find(value);
    if (it == postings.carriers.end()) return;
    Carriers& carriers = it->second;
    auto at = Position(carriers, visitor.ID);
    if (at == carriers.end() || at->first->ID != visitor.ID) return;
    if (--at->second <= 0) carriers.erase(at);
    // The table entry is erased before the map node whose key bytes it may point at. Otherwise the
    // lowest remaining visitor ID takes over the lookups.
    if (carriers.empty()) {
        postings.first.Erase(value);
        postings.carriers.erase(it);
    } else {
        postings.first.Set(it->first, carriers.front().first);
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
    // A second visitor with the same ID replaces the first here, so Detach erases the entry only
    // while it still names the visitor being detached.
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
