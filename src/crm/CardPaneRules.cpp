#include "crm/CardPaneRules.h"

#include <array>
#include <functional>

#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

std::array<const std::string*, 16> Fields(const ContactDetail& c) {
    return {&c.Name,     &c.Nickname, &c.Sex,      &c.Country,  &c.Province, &c.City,
            &c.Phone1,   &c.Phone2,   &c.Address1, &c.Address2, &c.Email,    &c.QQ,
            &c.HomePage, &c.MSN,      &c.Category, &c.Memo};
}

}  // namespace

bool CardFormDiffers(const ContactDetail& a, const ContactDetail& b) {
    const auto x = Fields(a), y = Fields(b);
    for (size_t i = 0; i < x.size(); ++i)
        if (*x[i] != *y[i]) return true;
    return false;
}

bool CardFormHasText(const ContactDetail& card) {
    for (const std::string* field : Fields(card))
        if (VelquinHelper::IsNotBlank(*field)) return true;
    return false;
}

CardPaneEnabled CardPaneRules(const CardPaneInput& in) {
    CardPaneEnabled e;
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
