/*
 * Builds command 315's request, a GET to UpQuery::kOperatorServer with the visitor ID as its only
 * key, added through AsIs.
 */
#include "protocol/up/InitiatedChat.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

InitiatedChat::InitiatedChat(std::string visitorID)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)) {}

std::string InitiatedChat::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

}  // namespace Kestrum::Velquin
