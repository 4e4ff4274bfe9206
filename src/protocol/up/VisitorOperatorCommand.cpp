#include "protocol/up/VisitorOperatorCommand.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

VisitorOperatorCommand::VisitorOperatorCommand(int32_t code, std::string visitorID,
                                               std::string operatorID)
    : LMUpMessage(code), visitorID_(std::move(visitorID)), operatorID_(std::move(operatorID)) {}

std::string VisitorOperatorCommand::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, GetCode())
        .AsIs("visitorID", visitorID_)
        .AsIs("operatorID", operatorID_)
        .Str();
}

}  // namespace Kestrum::Velquin
