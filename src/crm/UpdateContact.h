#pragma once
#include <string>

#include "crm/LMUpMessage2.h"
#include "crm/RecordAnswers.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// Writes a visitor's contact card (333): save it (1), give an existing card (2), take the
// card away (3), save a new card (4).
class UpdateContact : public LMUpMessage2 {
public:
    UpdateContact() : LMUpMessage2(333) {}
    const char* ClassName() const override { return "UpdateContact"; }
    int GetAction() const override { return Action; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    int Action = 1;
    std::string VisitorId;
    std::string CookieId;
    ContactDetail Card;
    // Called with the outcome after the result step.
    RecordAnswer::Done Answer;

protected:
    bool NamesVisitor() const override { return true; }
    std::string ServerVisitorId() const override { return VisitorId; }
};

}  // namespace Kestrum::Velquin
