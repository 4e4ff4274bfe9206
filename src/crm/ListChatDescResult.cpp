#include "crm/ListChatDescResult.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "crm/RecordReading.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
#include "protocol/down/FlatBatch.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {
constexpr const char* kReadTag = "ListChatDescResult::ContinueRestore";
}  // namespace

ListChatDescResult::ListChatDescResult(std::string visitorId, int listKind)
    : LMDownMessage2(841), VisitorId(std::move(visitorId)), ListKind(listKind) {}

void ListChatDescResult::ContinueRestore(const DownElement& element) {
    MarkRead();
    AttributeReader r(element, "ListChatDescResult");
    r.Int("tp");
    r.Int64("tm");
    VisitorId = r.Required("vid");
    ListKind = RecordReading::GuardedInt(r, "act", -1, kReadTag);
    // One pass over an entry's attributes; the first of a name counts, a missing one
    // reads as empty.
    const auto addEntry = [this](const auto& attributes) {
        enum { kMid, kCid, kNa, kCtm, kIp, kCou, kPvc, kCt, kCount };
        std::string_view values[kCount];
        unsigned seen = 0;
        attributes([&](std::string_view name, std::string_view value) {
            int slot = -1;
            if (name == "mid")
                slot = kMid;
            else if (name == "cid")
                slot = kCid;
            else if (name == "na")
                slot = kNa;
            else if (name == "ctm")
                slot = kCtm;
            else if (name == "ip")
                slot = kIp;
            else if (name == "cou")
                slot = kCou;
            else if (name == "pvc")
                slot = kPvc;
            else if (name == "ct")
                slot = kCt;
            if (slot < 0 || (seen & (1u << slot))) return;
            seen |= 1u << slot;
            values[slot] = value;
        });
        ChatDesc& entry = Chats.emplace_back();
        entry.ChatId = values[kMid];
        entry.ContactId = values[kCid];
        entry.Name = values[kNa];
        int64_t ms = 0;
        if (AttributeReader::TryInt64(values[kCtm], ms))
            entry.CreateTime = RecordReading::ServerTime(ms);
        else
            Log().Warn(kReadTag, AttributeReader::ConversionMessage(values[kCtm]));
        entry.IP = values[kIp];
        if (values[kCou] != "中国") entry.Area.append(values[kCou]);
        entry.Area.append(values[kPvc]).append(values[kCt]);
    };
    const FlatElement* flat = element.Flat();
    FlatBatch children;
    if (flat && children.ReadChildren(*flat)) {
        Chats.reserve(children.Elements().size());
        for (const FlatElement& child : children.Elements()) {
            addEntry([&](const auto& take) {
                for (const FlatAttribute& a : children.Attributes(child)) take(a.name, a.value);
            });
        }
    } else {
        const pugi::xml_node node = element.Node();
        size_t count = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            ++count;
        Chats.reserve(count);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            addEntry([&](const auto& take) {
                for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
                    take(a.name(), a.value());
            });
        }
    }
    Total = RecordReading::GuardedInt(r, "rn", static_cast<int>(Chats.size()), kReadTag);
    bool sizeOk = false;
    PageSize = RecordReading::GuardedInt(r, "pn", 0, kReadTag, &sizeOk);
    if (sizeOk && PageSize == 0) Log().Warn(kReadTag, "Division by zero");
    PageCount = RecordReading::PageCount(Total, PageSize, 1);
    CurrentPage = RecordReading::GuardedInt(r, "cpn", 0, kReadTag);
}

void ListChatDescResult::Drop() {
    --Total;
    if (PageSize != 0) PageCount = RecordReading::PageCount(Total, PageSize, PageCount);
}

void ListChatDescResult::Process(TCRMManager& manager) {
    RecordSessionView& session = manager.Session();
    if (ListKind == 1 || ListKind == 5) {
        std::vector<ChatDesc> list;
        std::optional<RecordSessionView::VisitorInfo> visitor;
        if (VelquinHelper::IsNotBlank(VisitorId)) visitor = session.FindVisitor(VisitorId);
        if (visitor) {
            session.ClearChatRecords(visitor->id);
            list.reserve(Chats.size());
            for (auto& chat : Chats) {
                if (VelquinHelper::IsValidChatID(chat.ChatId) &&
                    chat.ChatId != visitor->currentChatRecordId)
                    list.push_back(std::move(chat));
                else
                    Drop();
            }
            Chats.clear();
            session.SetChats(visitor->id, list);
            if (Total == 0) CurrentPage = PageCount = 0;
            session.SetChatPaging(visitor->id, Total, PageCount, CurrentPage);
        }
        manager.OnListChatDone.Raise(Total, PageCount, CurrentPage, VisitorId, list);
    } else if (ListKind == 3 || ListKind == 4) {
        std::vector<ChatDesc> kept;
        if (VelquinHelper::IsNotBlank(VisitorId)) {
            const auto visitor = session.FindVisitor(VisitorId);
            std::unordered_set<std::string> listed;
            if (visitor)
                for (auto& c : session.GetChats(visitor->id)) listed.insert(std::move(c.ChatId));
            for (const auto& chat : Chats) {
                bool keep = VelquinHelper::IsValidChatID(chat.ChatId);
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
        manager.OnSearchChatDone.Raise(Total, PageCount, CurrentPage, kept);
    }
}

}  // namespace Kestrum::Velquin
