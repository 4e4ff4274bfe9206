/*
 * Compares and merges cards over the sixteen editable fields through member pointers, and derives
 * the card pane's enabled actions from its state, the form and the stored card.
 */
#include "crm/CardPaneRules.h"

#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

bool CardFormDiffers(const ContactDetail& a, const ContactDetail& b) {
    for (const CardField field : kCardFormFields)
        if (a.*field != b.*field) return true;
    return false;
}

bool CardFormHasText(const ContactDetail& card) {
    for (const CardField field : kCardFormFields)
        if (VelquinHelper::IsNotBlank(card.*field)) return true;
    return false;
}

ContactDetail CardWithChanges(ContactDetail card, const ContactDetail& form,
                              const ContactDetail& shown) {
    for (const CardField field : kCardFormFields)
        if (form.*field != shown.*field) card.*field = form.*field;
    return card;
}

CardPaneEnabled CardPaneRules(const CardPaneInput& in) {
    CardPaneEnabled e;
    // Without a visitor every action stays disabled and the form read-only.
    if (!in.hasVisitor) return e;
    const bool editing = in.state != CardPaneState::View;
    e.newCard = in.state != CardPaneState::Modify;
    e.modify = VelquinHelper::IsValidContactID(in.cardIdText) && in.state != CardPaneState::New;
    e.save = CardFormDiffers(in.form, in.stored);
    e.saveNew = CardFormHasText(in.form);
    e.cancel = editing;
    e.relate = true;
    e.deleteRelation =
        VelquinHelper::IsValidContactID(in.stored.ContactId) && in.state != CardPaneState::New;
    e.update = true;
    e.writable = editing;
    return e;
}

}  // namespace Kestrum::Velquin
