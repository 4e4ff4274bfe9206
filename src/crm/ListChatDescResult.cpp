#include "crm/ListChatDescResult.h"

#include <algorithm>
#include <utility>

#include "crm/RecordReading.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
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
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        AttributeReader c(child, "ListChatDescResult");
        ChatDesc entry;
        entry.ChatId = c.Raw("mid");
        entry.ContactId = c.Raw("cid");
        entry.Name = c.Raw("na");
        entry.CreateTime = RecordReading::GuardedTime(c, "ctm", kReadTag);
        entry.IP = c.Raw("ip");
        const std::string_view country = c.Raw("cou");
        const std::string_view province = c.Raw("pvc");
        const std::string_view city = c.Raw("ct");
        if (country != "中国") entry.Area.append(country);
        entry.Area.append(province).append(city);
        Chats.push_back(std::move(entry));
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
            for (const auto& chat : Chats) {
                if (VelquinHelper::IsValidChatID(chat.ChatId) &&
                    chat.ChatId != visitor->currentChatRecordId)
                    list.push_back(chat);
                else
                    Drop();
            }
            session.SetChats(visitor->id, list);
            if (Total == 0) CurrentPage = PageCount = 0;
            session.SetChatPaging(visitor->id, Total, PageCount, CurrentPage);
        }
        manager.OnListChatDone.Raise(Total, PageCount, CurrentPage, VisitorId, list);
    } else if (ListKind == 3 || ListKind == 4) {
        std::vector<ChatDesc> kept;
        if (VelquinHelper::IsNotBlank(VisitorId)) {
            auto visitor = session.FindVisitor(VisitorId);
            for (const auto& chat : Chats) {
                bool keep = VelquinHelper::IsValidChatID(chat.ChatId);
                if (keep && visitor) {
                    keep = chat.ChatId != visitor->currentChatRecordId &&
                           std::none_of(visitor->chats.begin(), visitor->chats.end(),
                                        [&](const ChatDesc& c) { return c.ChatId == chat.ChatId; });
                }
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
