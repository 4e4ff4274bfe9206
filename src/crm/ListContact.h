#pragma once
#include <string>

#include "crm/LMUpMessage2.h"
#include "crm/RecordAnswers.h"

namespace Kestrum::Velquin {

// Reads contact cards (334): the card of a visitor (1), one card by its ID (2), cards
// recommended for the visitor (3), cards that match the operator's conditions (4).
class ListContact : public LMUpMessage2 {
public:
    ListContact() : LMUpMessage2(334) {}
    const char* ClassName() const override { return "ListContact"; }
    int GetAction() const override { return Action; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    int Action = 1;
    int PageNumber = 0;
    std::string VisitorId;
    std::string CookieId;
    std::string ContactId;
    std::string IP;
    std::string Name;
    std::string Email;
    std::string HomePage;
    std::string Phone;
    std::string Address;
    std::string Category;
    std::string Memo;
    std::string Creator;
    std::string Updater;
    // Called after the result step: the card of action 2, the page of actions 3 and 4.
    RecordAnswer::Card CardAnswer;
    RecordAnswer::Page<ContactDesc> PageAnswer;

protected:
    bool NamesVisitor() const override { return true; }
    std::string ServerVisitorId() const override { return VisitorId; }
};

}  // namespace Kestrum::Velquin
