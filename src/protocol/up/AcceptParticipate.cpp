/*
 * Builds the answer to a multi-party chat invitation as an operator-server URL whose query holds
 * the visitor, the inviting operator and the answer.
 */
#include "protocol/up/AcceptParticipate.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

AcceptParticipate::AcceptParticipate(std::string visitorID, std::string fromOperatorID,
                                     std::string accept)
    : LMUpMessage(kCode),
      visitorID_(std::move(visitorID)),
      fromOperatorID_(std::move(fromOperatorID)),
      accept_(std::move(accept)) {}

std::string AcceptParticipate::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .Utf8("visitorID", visitorID_)
        .Utf8("fromOperatorID", fromOperatorID_)
        .Utf8("accept", accept_)
        .Str();
}

UpForm AcceptParticipate::GetForm() const {
    // All three values travel in the URL query, so the POST carries no fields.
    return {UpMethod::FormPost, {}};
}

}  // namespace Kestrum::Velquin
