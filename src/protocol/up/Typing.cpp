/*
 * Builds the typing notice: the operator servlet, the code and the visitor ID escaped as is.
 */
#include "protocol/up/Typing.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

Typing::Typing(std::string visitorID) : LMUpMessage(kCode), visitorID_(std::move(visitorID)) {}

std::string Typing::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

}  // namespace Kestrum::Velquin
