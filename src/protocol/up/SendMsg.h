#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// A chat line to a visitor; carries the channel's message ID as rid. Kind 1 (after
// construction) is a line of the operator's own chat and goes to command 304; kind 2 is a
// line into a chat the operator joined, started with other operators or monitors, and goes
// to the path of command 350 while the code stays 304, so both kinds travel the same way.
// The operator ID is sent form-encoded and left out when empty (as it is for kind 2). The
// server URL (base class) picks the channel.
class SendMsg : public LMUpMessage {
public:
    static constexpr int32_t kCode = 304;
    static constexpr int32_t kJoinedChatCode = 350;

    SendMsg(std::string visitorID, std::string text, std::string operatorID);
    // The same with the two flags the session object keeps with a line (a line taken from
    // the knowledge base, an automatic line); neither is sent.
    SendMsg(std::string visitorID, std::string text, bool knowledgeBase, bool automatic,
            std::string operatorID);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetText() const { return text_; }
    const std::string& GetOperatorID() const { return operatorID_; }
    bool IsKnowledgeBase() const { return knowledgeBase_; }
    bool IsAutomatic() const { return automatic_; }

private:
    std::string visitorID_;
    std::string text_;
    std::string operatorID_;
    bool knowledgeBase_ = false;
    bool automatic_ = false;
};

}  // namespace Kestrum::Velquin
