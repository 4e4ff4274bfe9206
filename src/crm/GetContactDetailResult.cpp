/*
 * Reads a contact card reply into Card and applies it to the visitor it names. ContinueRestore
 * maps each attribute to one field; Process then updates that visitor's card, notifies the session
 * that the visitor changed and raises OnGetContactDetailDone.
 */
#include "crm/GetContactDetailResult.h"

#include "crm/RecordReading.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

void GetContactDetailResult::ContinueRestore(const DownElement& element) {
    // Marked first so ParseReply counts the reply as read once this element is reached.
    MarkRead();
    static constexpr const char* kTag = "GetContactDetailResult::ContinueRestore";
    AttributeReader r(element, "GetContactDetailResult");
    r.Int("tp");
    r.Int64("tm");
    ContactDetail& c = Card;
    c.VisitorId = r.Required("vid");
    c.ContactId = r.Required("cid");
    c.Name = r.Required("na");
    c.Nickname = r.Required("nna");
    c.Sex = r.Required("gen");
    c.Country = r.Required("cou");
    c.Province = r.Required("pvc");
    c.City = r.Required("ct");
    c.Phone1 = r.Required("ph1");
    c.Phone2 = r.Required("ph2");
    c.Email = r.Required("em");
    c.QQ = r.Required("qq");
    c.Address1 = r.Required("ad1");
    c.Address2 = r.Required("ad2");
    c.HomePage = r.Required("hpg");
    c.MSN = r.Required("msn");
    c.Category = r.Required("cgy");
    c.Creator = r.Required("cop");
    c.CreateTime = RecordReading::GuardedTime(r, "ctm", kTag);
    c.Updator = r.Required("mop");
    c.UpdateTime = RecordReading::GuardedTime(r, "mtm", kTag);
    // The memo goes through CrLf, as the chat comment does.
    c.Memo = RecordReading::CrLf(r.Required("memo"));
    c.Flag = r.Required("flag");
}

void GetContactDetailResult::Process(TCRMManager& manager) {
    RecordSessionView& session = manager.Session();
    // A blank visitor ID skips the session entirely; the event below is still raised.
    if (VelquinHelper::IsNotBlank(Card.VisitorId)) {
        if (auto visitor = session.FindVisitor(Card.VisitorId)) {
            // A valid contact ID replaces the visitor's card with the one just read.
            if (VelquinHelper::IsValidContactID(Card.ContactId)) {
                session.SetCard(visitor->id, Card);
            } else {
                // Otherwise the received card is not applied: the visitor keeps its own card, with
                // only its contact ID emptied.
                ContactDetail card = visitor->card;
                card.ContactId = "";
                session.SetCard(visitor->id, card);
            }
            // Sent in both branches, whenever the visitor was found.
            session.VisitorPropertyChanged(visitor->id);
        }
    }
    // Raised for every card, including one whose visitor is blank or unknown.
    manager.OnGetContactDetailDone.Raise(Card);
}

}  // namespace Kestrum::Velquin
