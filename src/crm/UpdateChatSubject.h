#pragma once
#include <string>

#include "crm/LMUpMessage2.h"
#include "crm/RecordAnswers.h"

namespace Kestrum::Velquin {

// Uploads the whole chat-subject tree (411) as the text of Subject::GetItemsXml.
class UpdateChatSubject : public LMUpMessage2 {
public:
    UpdateChatSubject() : LMUpMessage2(411) {}
    const char* ClassName() const override { return "UpdateChatSubject"; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    std::string Xml;
    RecordAnswer::Done Answer;

protected:
    bool IsManagerCommand() const override { return true; }
};

}  // namespace Kestrum::Velquin
