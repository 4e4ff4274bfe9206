/*
 * Builds command 356's request to UpQuery::kOperatorServer from a visitor ID and an operator ID,
 * both added through AsIs, visitorID first.
 */
#include "protocol/up/InsertChatting.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

InsertChatting::InsertChatting(std::string visitorID, std::string operatorID)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), operatorID_(std::move(operatorID)) {}

std::string InsertChatting::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("visitorID", visitorID_)
        .AsIs("operatorID", operatorID_)
        .Str();
}

}  // namespace Kestrum::Velquin
