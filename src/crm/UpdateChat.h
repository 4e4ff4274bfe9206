#pragma once
#include <string>

#include "crm/LMUpMessage2.h"
#include "crm/RecordAnswers.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// Writes a chat record (335): save subject, comment and grade (1), give the chat another
// owner card (2), take the owner away (3), add the chat to the visitor's history (4),
// evaluate a finished chat (5).
class UpdateChat : public LMUpMessage2 {
public:
    UpdateChat() : LMUpMessage2(335) {}
    const char* ClassName() const override { return "UpdateChat"; }
    int GetAction() const override { return Action; }
    Transport GetTransport() const override { return Transport::PostWide; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    int Action = 1;
    std::string NewContactId;
    std::string VisitorId;
    std::string CookieId;
    ChatDetail Chat;
    // Called with the outcome after the result step: Related for action 4, Answer for
    // actions 1 to 3 (an evaluation, action 5, is settled through OnEvaluateChatDone).
    RecordAnswer::Done Answer;
    RecordAnswer::Related Related;

protected:
    bool NamesVisitor() const override { return true; }
    std::string ServerVisitorId() const override { return VisitorId; }
};

}  // namespace Kestrum::Velquin
