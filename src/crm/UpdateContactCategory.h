/*
 * Declares the category upload message. The caller fills Categories and, optionally, Answer;
 * Fields serializes the list and Execute applies it to the manager.
 */
#pragma once
#include <string>
#include <vector>

#include "crm/LMUpMessage2.h"
#include "crm/RecordAnswers.h"

namespace Kestrum::Velquin {

// Uploads the whole list of card categories (412).
class UpdateContactCategory : public LMUpMessage2 {
public:
    UpdateContactCategory() : LMUpMessage2(412) {}
    const char* ClassName() const override { return "UpdateContactCategory"; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    std::vector<std::string> Categories;
    // Called with whether the update succeeded; it may be left empty, since Execute checks it
    // before calling.
    RecordAnswer::Done Answer;

protected:
    bool IsManagerCommand() const override { return true; }
};

}  // namespace Kestrum::Velquin
