/*
 * Builds command 3012's request to UpQuery::kOperatorServer from four stored strings, each added
 * through AsIs with no further encoding here.
 */
#include "protocol/up/HalvexRemoteHelpForOperator.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

HalvexRemoteHelpForOperator::HalvexRemoteHelpForOperator(std::string sessionID,
                                                         std::string operatorID,
                                                         std::string visitorID, std::string type)
    : LMUpMessage(kCode),
      sessionID_(std::move(sessionID)),
      operatorID_(std::move(operatorID)),
      visitorID_(std::move(visitorID)),
      type_(std::move(type)) {}

std::string HalvexRemoteHelpForOperator::GetUrl() const {
    // Key order differs from the constructor's parameter order: Operator (the operator ID) comes
    // before HttpSession (the session ID), then visitorID and type.
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("Operator", operatorID_)
        .AsIs("HttpSession", sessionID_)
        .AsIs("visitorID", visitorID_)
        .AsIs("type", type_)
        .Str();
}

}  // namespace Kestrum::Velquin
