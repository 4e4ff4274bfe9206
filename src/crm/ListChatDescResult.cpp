/*
 * Reads a page of chat entries from a reply and applies it to the session's visitor records. Both
 * restore paths run ReadList, which reads the paging attributes around a callback that adds the
 * entries. The entries come either from children of the flat reader or from pugixml nodes, and
 * each goes through AddEntry, which maps attribute names to slots with EntrySlot. Process then
 * filters the entries against the visitor and calls Drop for each rejected one, so Total and
 * PageCount follow what is kept.
 */
#include "crm/ListChatDescResult.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "crm/RecordReading.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/FlatBatch.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {
constexpr const char* kChatListTag = "ListChatDescResult::ContinueRestore";

// kSlotCount (8) must stay within the bits of the unsigned `seen` mask in AddEntry.
enum { kMid, kCid, kNa, kCtm, kIp, kCou, kPvc, kCt, kSlotCount };

// The bytes of a short name as one number, to compare a name in one step.
constexpr uint32_t Packed(std::string_view name) {
    uint32_t value = 0;
    // Each byte shifts in from the right, so "na" packs to 0x6E61. Names of up to three bytes fit
    // in the low 24 bits.
    for (char c : name) value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

// The field an entry's attribute fills, or -1 for one the list does not read. Called for
// every attribute of every entry, so kept small enough to be inlined.
inline int EntrySlot(std::string_view name) {
    // A longer name would spill into the top byte, which holds the length.
    if (name.size() != 2 && name.size() != 3) return -1;
    // The length in the top byte keeps apart names that pack to the same number, such as "ct" and
    // a three-byte name that starts with a zero byte.
    switch (Packed(name) | static_cast<uint32_t>(name.size()) << 24) {
        case Packed("mid") | 3u << 24:
            return kMid;
        case Packed("cid") | 3u << 24:
            return kCid;
        case Packed("na") | 2u << 24:
            return kNa;
        case Packed("ctm") | 3u << 24:
            return kCtm;
        case Packed("ip") | 2u << 24:
            return kIp;
        case Packed("cou") | 3u << 24:
            return kCou;
        case Packed("pvc") | 3u << 24:
            return kPvc;
        case Packed("ct") | 2u << 24:
            return kCt;
        default:
            return -1;
    }
}

}  // namespace

ListChatDescResult::ListChatDescResult(std::string visitorId, int listKind)
    : LMDownMessage2(841), VisitorId(std::move(visitorId)), ListKind(listKind) {}

// One pass over an entry's attributes; the first of a name counts, a missing one reads as
// empty.
template <class Attributes>
void ListChatDescResult::AddEntry(const Attributes& attributes) {
    // Only the slots marked in `seen` are set: a list of several hundred entries is not
    // worth clearing the whole table for each.
    const char* data[kSlotCount];
    size_t size[kSlotCount];
    unsigned seen = 0;
    attributes([&](std::string_view name, std::string_view value) {
        const int slot = EntrySlot(name);
        if (slot < 0 || (seen & (1u << slot))) return;
        seen |= 1u << slot;
        // The views point into the attribute storage, which must outlive this call. They become
        // strings only when the entry is built.
        data[slot] = value.data();
        size[slot] = value.size();
    });
    const auto value = [&](int slot) {
        return (seen & (1u << slot)) ? std::string_view(data[slot], size[slot])
                                     : std::string_view();
    };
    DateTime created = kServerTimeZero;
    int64_t ms = 0;
    // An unparsable creation time is logged and leaves the entry at kServerTimeZero.
    if (DecimalText::TryInt64(value(kCtm), ms))
        created = RecordReading::ServerTime(ms);
    else
        Log().Warn(kChatListTag, DecimalText::ConversionMessage(value(kCtm)));
    std::string area;
    // A country equal to this literal is left out. Province and city follow with no separator, so
    // country X, province P and city C give "XPC".
    if (value(kCou) != "中国") area.append(value(kCou));
    area.append(value(kPvc)).append(value(kCt));
    // Built from its fields: an entry made empty first is cleared byte by byte before its
    // fields are set.
    Chats.push_back(ChatDesc{std::string(value(kMid)), std::string(value(kCid)),
                             std::string(value(kNa)), created, std::string(value(kIp)),
                             std::move(area)});
}

void ListChatDescResult::AddEntries(std::span<const FlatElement> children, const FlatBatch& batch) {
    Chats.reserve(Chats.size() + children.size());
    for (const FlatElement& child : children) {
        AddEntry([&](const auto& take) {
            for (const FlatAttribute& a : batch.Attributes(child)) take(a.name, a.value);
        });
    }
}

template <class ReadEntries>
void ListChatDescResult::ReadList(const DownElement& element, ReadEntries readEntries) {
    MarkRead();
    AttributeReader r(element, "ListChatDescResult");
    r.Int("tp");
    r.Int64("tm");
    VisitorId = r.Required("vid");
    // A missing or bad "act" gives kind -1, which Process neither lists nor searches.
    ListKind = RecordReading::GuardedInt(r, "act", -1, kChatListTag);
    // Entries are added before "rn" is read, so a missing total defaults to the number of entries
    // read.
    readEntries();
    Total = RecordReading::GuardedInt(r, "rn", static_cast<int>(Chats.size()), kChatListTag);
    bool sizeOk = false;
    PageSize = RecordReading::GuardedInt(r, "pn", 0, kChatListTag, &sizeOk);
    // Only a "pn" that was read as zero warns, and PageCount is still computed from it.
    if (sizeOk && PageSize == 0) Log().Warn(kChatListTag, "Division by zero");
    PageCount = RecordReading::PageCount(Total, PageSize, 1);
    CurrentPage = RecordReading::GuardedInt(r, "cpn", 0, kChatListTag);
}

void ListChatDescResult::ContinueRestore(const DownElement& element) {
    ReadList(element, [&] {
        const FlatElement* flat = element.Flat();
        FlatBatch children;
        // The flat reader is used when the element has one and its children read; otherwise the
        // pugixml nodes are walked.
        if (flat && children.ReadChildren(*flat)) {
            AddEntries(children.Elements(), children);
            return;
        }
        const pugi::xml_node node = element.Node();
        size_t count = 0;
        // The count covers every child node, text included, so the reservation can exceed the
        // entries added.
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            ++count;
        Chats.reserve(count);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            AddEntry([&](const auto& take) {
                for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
                    take(a.name(), a.value());
            });
        }
    });
}

void ListChatDescResult::ContinueRestoreWithChildren(const DownElement& element,
                                                     std::span<const FlatElement> children,
                                                     const FlatBatch& batch) {
    // Here the caller has already read the children, so only their attributes are taken.
    ReadList(element, [&] { AddEntries(children, batch); });
}

void ListChatDescResult::Drop() {
    --Total;
    // With no page size, PageCount keeps its value instead of being recomputed.
    if (PageSize != 0) PageCount = RecordReading::PageCount(Total, PageSize, PageCount);
}

void ListChatDescResult::Process(TCRMManager& manager) {
    RecordSessionView& session = manager.Session();
    if (ListKind == 1 || ListKind == 5) {
        std::vector<ChatDesc> list;
        std::optional<RecordSessionView::VisitorInfo> visitor;
        // A blank visitor ID skips the lookup. When no visitor is found, the session is untouched
        // and the event still fires, with an empty list and the reply's paging.
        if (VelquinHelper::IsNotBlank(VisitorId)) visitor = session.FindVisitor(VisitorId);
        if (visitor) {
            session.ClearChatRecords(visitor->id);
            list.reserve(Chats.size());
            for (auto& chat : Chats) {
                // The visitor's current chat and any entry with an invalid ID are left out, and
                // each one left out lowers Total.
                if (VelquinHelper::IsValidChatID(chat.ChatId) &&
                    chat.ChatId != visitor->currentChatRecordId)
                    list.push_back(std::move(chat));
                else
                    Drop();
            }
            // The entries left in Chats have been moved from, so the vector is emptied.
            Chats.clear();
            session.SetChats(visitor->id, list);
            // A total of zero, whether read or reached by drops, also zeroes the page count and
            // the current page.
            if (Total == 0) CurrentPage = PageCount = 0;
            session.SetChatPaging(visitor->id, Total, PageCount, CurrentPage);
        }
        manager.OnListChatDone.Raise(Total, PageCount, CurrentPage, VisitorId, list);
    } else if (ListKind == 3 || ListKind == 4) {
        std::vector<ChatDesc> kept;
        // With a blank visitor ID nothing is kept, and Total stays as read.
        if (VelquinHelper::IsNotBlank(VisitorId)) {
            const auto visitor = session.FindVisitor(VisitorId);
            std::unordered_set<std::string> listed;
            if (visitor)
                for (auto& c : session.GetChats(visitor->id)) listed.insert(std::move(c.ChatId));
            for (const auto& chat : Chats) {
                bool keep = VelquinHelper::IsValidChatID(chat.ChatId);
                // For a known visitor, a chat that is its current chat or already in its list is
                // dropped. For an unknown visitor, only the ID check applies.
                if (keep && visitor)
                    keep =
                        chat.ChatId != visitor->currentChatRecordId && !listed.count(chat.ChatId);
                if (keep)
                    kept.push_back(chat);
                else
                    Drop();
            }
        }
        if (Total == 0) CurrentPage = PageCount = 0;
        // Chats ends with the kept entries, which ListChat's Execute passes on as the page.
        Chats = std::move(kept);
    }
}

}  // namespace Kestrum::Velquin
