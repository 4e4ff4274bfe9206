/*
 * Builds the form fields of a contact-card query and applies its reply. Actions 1 and 2 read one
 * card's detail for CardAnswer, and actions 3 and 4 read a page of card entries for PageAnswer.
 */
#include "crm/ListContact.h"

#include <utility>

#include "crm/GetContactDetailResult.h"
#include "crm/ListContactDescResult.h"
#include "crm/TCRMManager.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

Net::FormFields ListContact::Fields() const {
    Net::FormFields f;
    f["action"] = Number(Action);
    switch (Action) {
        // Only actions 3 and 4 send a page number; an action outside 1 to 4 sends only its number.
        case 1:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            break;
        case 2:
            f["contactid"] = Text(ContactId);
            break;
        case 3:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            f["ip"] = Text(IP);
            f["pagenumber"] = Number(PageNumber);
            break;
        case 4:
            f["visitorid"] = Text(VisitorId);
            f["name"] = Text(Name);
            f["email"] = Text(Email);
            f["homepage"] = Text(HomePage);
            f["phone"] = Text(Phone);
            f["address"] = Text(Address);
            f["category"] = Text(Category);
            f["memo"] = Text(Memo);
            f["createoperator"] = Text(Creator);
            f["modifyoperator"] = Text(Updater);
            f["pagenumber"] = Number(PageNumber);
            break;
        default:
            break;
    }
    return f;
}

void ListContact::Execute(TCRMManager& manager) {
    if (Action == 1 || Action == 2) {
        GetContactDetailResult result;
        // With no usable document the default card is kept, so CardAnswer gets null. The pointer
        // is to a local result and lasts only for the call.
        if (IsDocument() && !ParseReply(result)) result = GetContactDetailResult();
        result.Process(manager);
        if (CardAnswer)
            CardAnswer(VelquinHelper::IsValidContactID(result.Card.ContactId) ? &result.Card
                                                                              : nullptr);
    } else if (Action == 3 || Action == 4) {
        ListContactDescResult result;
        // The page flag below is tested on the result's Action rather than on this command's.
        if (!IsDocument() || !ParseReply(result)) result = ListContactDescResult(VisitorId, Action);
        result.Process(manager);
        RecordAnswer::GivePage(PageAnswer, result.Action == 3 || result.Action == 4, result.Total,
                               result.PageCount, result.CurrentPage, std::move(result.Contacts));
    }
}

}  // namespace Kestrum::Velquin
