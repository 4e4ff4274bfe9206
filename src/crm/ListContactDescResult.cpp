/*
 * Reads a card-list reply (839) into Contacts and its paging numbers, then filters it in Process
 * against the session's visitors. ContinueRestore takes the visitor ID and action, one entry per
 * child element, and the total, page size and current page, and derives PageCount from the total
 * and page size. Drop lowers Total and recomputes PageCount for each entry Process removes, so the
 * paging label stays in step with the kept list. Actions 3 and 4 keep valid entries other than the
 * visitor's own card; action 1 writes the one entry onto the visitor's card and asks for that
 * card.
 */
#include "crm/ListContactDescResult.h"

#include <utility>

#include "crm/RecordReading.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {
constexpr const char* kContactListTag = "ListContactDescResult::ContinueRestore";
constexpr const char* kProcessTag = "ListContactDescResult.Process";
}  // namespace

ListContactDescResult::ListContactDescResult(std::string visitorId, int action)
    : LMDownMessage2(839), VisitorId(std::move(visitorId)), Action(action) {}

void ListContactDescResult::ContinueRestore(const DownElement& element) {
    MarkRead();
    AttributeReader r(element, "ListContactDescResult");
    r.Int("tp");
    r.Int64("tm");
    VisitorId = r.Required("vid");
    // A missing or bad "act" gives -1, which matches no branch of Process, so such a reply changes
    // nothing there.
    Action = RecordReading::GuardedInt(r, "act", -1, kContactListTag);
    for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
        ContactDesc entry;
        entry.ContactId = child.attribute("cid").value();
        entry.Name = child.attribute("na").value();
        Contacts.push_back(std::move(entry));
    }
    // Read after the loop so that the fallback is the number of entries actually present when "rn"
    // is missing or bad.
    Total = RecordReading::GuardedInt(r, "rn", static_cast<int>(Contacts.size()), kContactListTag);
    bool sizeOk = false;
    // sizeOk separates a page size the server sent as 0 from the fallback 0, so only a real 0 is
    // warned about.
    PageSize = RecordReading::GuardedInt(r, "pn", 0, kContactListTag, &sizeOk);
    if (sizeOk && PageSize == 0) Log().Warn(kContactListTag, "Division by zero");
    // For example, Total 25 and PageSize 10 give 3 pages; a PageSize of 0 gives the fallback 0.
    PageCount = RecordReading::PageCount(Total, PageSize, 0);
    CurrentPage = RecordReading::GuardedInt(r, "cpn", 0, kContactListTag);
}

// For example, Total 21 with PageSize 10 is 3 pages; dropping one entry leaves 20 and 2 pages.
// With PageSize 0 the old PageCount is kept.
void ListContactDescResult::Drop(const std::string& reason, const ContactDesc& entry) {
    --Total;
    if (PageSize != 0) PageCount = RecordReading::PageCount(Total, PageSize, PageCount);
    Log().Debug(kProcessTag, "act=" + std::to_string(Action) + reason + entry.ContactId);
}

void ListContactDescResult::Process(TCRMManager& manager) {
    RecordSessionView& session = manager.Session();
    const std::string act = "act=" + std::to_string(Action);
    if (Action == 3 || Action == 4) {
        std::vector<ContactDesc> kept;
        // A blank visitor ID keeps nothing, so Contacts ends up empty while Total stays as read.
        if (!VelquinHelper::IsNotBlank(VisitorId)) {
            Log().Debug(kProcessTag, act + " filter invalid visitorid");
        } else if (auto visitor = session.FindVisitor(VisitorId)) {
            for (const auto& entry : Contacts) {
                if (VelquinHelper::IsValidContactID(entry.ContactId) &&
                    entry.ContactId != visitor->card.ContactId)
                    kept.push_back(entry);
                else
                    Drop(" filter invalid or current visitor's contact:", entry);
            }
        } else {
            Log().Debug(kProcessTag, act + " visitor is deleted");
            for (const auto& entry : Contacts) {
                if (VelquinHelper::IsValidContactID(entry.ContactId))
                    kept.push_back(entry);
                else
                    Drop(" filter invalid contact:", entry);
            }
        }
        // A Total of 0, whether sent so or reached by drops, also zeroes the page count and
        // current page, so the label shows page 0 of 0.
        if (Total == 0) PageCount = CurrentPage = 0;
        // Contacts is replaced only after the loops, because Drop receives references into it
        // while they run.
        Contacts = std::move(kept);
    } else if (Action == 1) {
        if (!VelquinHelper::IsNotBlank(VisitorId)) {
            Log().Debug(kProcessTag, act + " filter invalid visitorid");
        } else if (Contacts.size() != 1) {
            Log().Debug(kProcessTag, act + " a visitor can't have more than one contact");
        } else if (!VelquinHelper::IsValidContactID(Contacts.front().ContactId)) {
            Drop(" filter invalid contactid:", Contacts.front());
        } else if (auto visitor = session.FindVisitor(VisitorId)) {
            // FindVisitor returns a copy, so the changed card must be written back with SetCard.
            // Only the ID and name change; the other fields keep their values.
            ContactDetail card = visitor->card;
            card.ContactId = Contacts.front().ContactId;
            card.Name = Contacts.front().Name;
            session.SetCard(visitor->id, card);
            // The full card is then requested by its new ID.
            manager.GetContact(Contacts.front().ContactId);
        }
    } else if (Action == 2) {
        Log().Debug(kProcessTag, act + " act=2 should not appear here");
    }
}

}  // namespace Kestrum::Velquin
