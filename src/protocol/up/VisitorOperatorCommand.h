#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// A command about another operator's chat with a visitor: a GET to the operator servlet
// with the visitor ID and the operator ID. Joining and taking over a chat derive from it
// and differ only in their code.
class VisitorOperatorCommand : public LMUpMessage {
public:
    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetOperatorID() const { return operatorID_; }

protected:
    VisitorOperatorCommand(int32_t code, std::string visitorID, std::string operatorID);

private:
    std::string visitorID_;
    std::string operatorID_;
};

}  // namespace Kestrum::Velquin
