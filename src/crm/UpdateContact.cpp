/*
 * Builds the form of an UpdateContact for its action and applies the reply to the visitor's card
 * in the session on the GUI thread. After a relation changes (actions 2 and 3), ListChatsAgain
 * asks the manager for the visitor's chat list again from page 0. After a new card is created
 * (action 4), the card is read back with GetVisitorContact.
 */
#include "crm/UpdateContact.h"

#include "crm/GetContactDetailResult.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"

namespace Kestrum::Velquin {
namespace {

// Lists the visitor's chats again from the first page: by cookie for an ordinary visitor,
// by user ID for a trusted one.
void ListChatsAgain(TCRMManager& manager, const RecordSessionView::VisitorInfo& visitor) {
    // A visitor of any other kind gets no new list.
    if (visitor.kind == 0)
        manager.ListVisitorChats(visitor.id, visitor.cookieId, 0);
    else if (visitor.kind == 1)
        manager.ListUserChats(visitor.id, visitor.userId, 0);
}

}  // namespace

Net::FormFields UpdateContact::Fields() const {
    Net::FormFields f;
    f["action"] = Number(Action);
    switch (Action) {
        // Actions 1 and 4 send the whole card; action 2 sends only its ContactId, as the new
        // contact.
        case 1:
        case 4:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            f["name"] = Text(Card.Name);
            f["nickname"] = Text(Card.Nickname);
            f["gender"] = Text(Card.Sex);
            f["email"] = Text(Card.Email);
            f["qq"] = Text(Card.QQ);
            f["msn"] = Text(Card.MSN);
            f["homepage"] = Text(Card.HomePage);
            f["phone1"] = Text(Card.Phone1);
            f["phone2"] = Text(Card.Phone2);
            f["address1"] = Text(Card.Address1);
            f["address2"] = Text(Card.Address2);
            f["category"] = Text(Card.Category);
            f["country"] = Text(Card.Country);
            f["province"] = Text(Card.Province);
            f["city"] = Text(Card.City);
            f["memo"] = Text(Card.Memo);
            f["flag"] = Text(Card.Flag);
            break;
        case 2:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            f["newcontactid"] = Text(Card.ContactId);
            break;
        case 3:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            break;
        default:
            break;
    }
    return f;
}

void UpdateContact::Execute(TCRMManager& manager) {
    RecordSessionView& session = manager.Session();
    // The visitor is looked up once; with no such visitor the reply still sets ok, but the session
    // is left as it was.
    const auto visitor = session.FindVisitor(VisitorId);
    bool ok = false;
    switch (Action) {
        case 1: {
            ok = UpdateOk();
            if (ok && visitor) {
                session.SetCard(visitor->id, Card);
                session.VisitorPropertyChanged(visitor->id);
            }
            break;
        }
        case 2: {
            // Action 2 needs a document reply, parsed as a card; only a reply that parses is
            // processed and refreshes the visitor.
            ok = IsDocument();
            if (ok && visitor) {
                GetContactDetailResult result;
                ok = ParseReply(result);
                if (ok) {
                    result.Process(manager);
                    session.VisitorPropertyChanged(visitor->id);
                    ListChatsAgain(manager, *visitor);
                }
            }
            break;
        }
        case 3: {
            ok = UpdateOk();
            if (ok && visitor) {
                ContactDetail card;
                // An empty ContactId leaves the visitor with no card.
                card.ContactId = "";
                session.SetCard(visitor->id, card);
                session.VisitorPropertyChanged(visitor->id);
                ListChatsAgain(manager, *visitor);
            }
            break;
        }
        case 4: {
            ok = UpdateOk();
            if (ok && visitor) {
                ContactDetail card = Card;
                card.ContactId = "1";
                session.SetCard(visitor->id, card);
                session.VisitorPropertyChanged(visitor->id);
                // "1" only marks the card as existing until the server's own card, with its
                // real ID, is read back.
                manager.GetVisitorContact(visitor->id, visitor->cookieId);
            }
            break;
        }
        default:
            // An unknown action returns without calling Answer.
            return;
    }
    // Answer gets ok even when no visitor matched.
    if (Answer) Answer(ok);
}

}  // namespace Kestrum::Velquin
