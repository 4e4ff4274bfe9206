#pragma once
#include <string>

#include "crm/LMUpMessage2.h"
#include "crm/RecordAnswers.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// Reads chat records (336): a visitor's chats (1), one chat (2), chats recommended for the
// visitor (3), chats that match the operator's conditions (4), a trusted visitor's chats
// by user ID (5).
class ListChat : public LMUpMessage2 {
public:
    ListChat() : LMUpMessage2(336) {}
    const char* ClassName() const override { return "ListChat"; }
    int GetAction() const override { return Action; }
    Net::FormFields Fields() const override;
    void Execute(TCRMManager& manager) override;

    // A search date as sent: "yyyy/M/d", plus " H:mm:ss" when it is not midnight.
    static std::string FormatSearchTime(const DateTime& time);

    int Action = 1;
    int PageNumber = 0;
    std::string VisitorId;
    std::string CookieId;
    std::string ChatId;
    std::string IP;
    std::string Subject;
    std::string Comment;
    std::string Content;
    DateTime FromTime = kServerTimeZero;
    DateTime ToTime = kServerTimeZero;
    std::string Address;
    std::string UserId;
    // Called after the result step: the record of action 2, the page of actions 3 and 4.
    RecordAnswer::Chat ChatAnswer;
    RecordAnswer::Page<ChatDesc> PageAnswer;

protected:
    bool NamesVisitor() const override { return true; }
    std::string ServerVisitorId() const override { return VisitorId; }
};

}  // namespace Kestrum::Velquin
