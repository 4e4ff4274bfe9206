/*
 * Builds command 309's request from the stored visitor ID and survey flag.
 */
#include "protocol/up/CloseVisitorChat.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

CloseVisitorChat::CloseVisitorChat(std::string visitorID, uint8_t popSurvey)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), popSurvey_(popSurvey) {}

std::string CloseVisitorChat::GetUrl() const {
    // Keys go in this order: visitorID through AsIs, then the one-byte popSurvey through Decimal,
    // not as a raw character.
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("visitorID", visitorID_)
        .Decimal("popSurvey", popSurvey_)
        .Str();
}

}  // namespace Kestrum::Velquin
