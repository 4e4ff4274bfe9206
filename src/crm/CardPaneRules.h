#pragma once
#include <array>
#include <string>

#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// The three states of the card form: showing the card, making a new one, changing it.
enum class CardPaneState { View, New, Modify };

// Which card actions are enabled and whether the form takes input, from the pane's state,
// the form's texts and the current visitor's stored card.
struct CardPaneInput {
    bool hasVisitor = false;
    CardPaneState state = CardPaneState::View;
    std::string cardIdText;  // the form's (hidden) card ID
    ContactDetail stored;    // the current visitor's card
    ContactDetail form;      // the sixteen editable fields as the form holds them
};

struct CardPaneEnabled {
    bool newCard = false;         // "新建"
    bool modify = false;          // "修改"
    bool save = false;            // "保存" of a change
    bool saveNew = false;         // "保存" of a new card
    bool cancel = false;          // "取消"
    bool relate = false;          // "赋予"
    bool deleteRelation = false;  // "撤消"
    bool update = false;          // "刷新"
    bool writable = false;        // the form takes input

    friend bool operator==(const CardPaneEnabled&, const CardPaneEnabled&) = default;
};

CardPaneEnabled CardPaneRules(const CardPaneInput& in);

// The sixteen editable fields of a card, in the form's order.
using CardField = std::string ContactDetail::*;
inline constexpr std::array<CardField, 16> kCardFormFields = {
    &ContactDetail::Name,     &ContactDetail::Nickname, &ContactDetail::Sex,
    &ContactDetail::Country,  &ContactDetail::Province, &ContactDetail::City,
    &ContactDetail::Phone1,   &ContactDetail::Phone2,   &ContactDetail::Address1,
    &ContactDetail::Address2, &ContactDetail::Email,    &ContactDetail::QQ,
    &ContactDetail::HomePage, &ContactDetail::MSN,      &ContactDetail::Category,
    &ContactDetail::Memo};

// `card` with the operator's changes: each editable field whose text in `form` differs
// from `shown` (what the form showed before the operator typed) is taken from `form`; every
// other field, and everything the form does not edit, stays as `card` has it.
ContactDetail CardWithChanges(ContactDetail card, const ContactDetail& form,
                              const ContactDetail& shown);

// Whether any of the sixteen editable fields of two cards differs (exact text).
bool CardFormDiffers(const ContactDetail& a, const ContactDetail& b);
// Whether any of the sixteen editable fields is not blank.
bool CardFormHasText(const ContactDetail& card);

}  // namespace Kestrum::Velquin
