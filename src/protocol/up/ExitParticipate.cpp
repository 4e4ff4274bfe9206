/*
 * Builds command 353's query from the visitor ID, added through Utf8 rather than AsIs, followed by
 * ty through Decimal, for example ty 1 when leaving an inserted chat.
 */
#include "protocol/up/ExitParticipate.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

ExitParticipate::ExitParticipate(std::string visitorID, int32_t ty)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)), ty_(ty) {}

std::string ExitParticipate::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .Utf8("visitorID", visitorID_)
        .Decimal("ty", ty_)
        .Str();
}

UpForm ExitParticipate::GetForm() const {
    return {UpMethod::FormPost, {}};
}

}  // namespace Kestrum::Velquin
