/*
 * Builds command 324's query with only the visitor ID through AsIs; the target server comes from
 * SetServerUrl on the base, not from here.
 */
#include "protocol/up/GetVisitorInfo.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

GetVisitorInfo::GetVisitorInfo(std::string visitorID)
    : LMUpMessage(kCode), visitorID_(std::move(visitorID)) {}

std::string GetVisitorInfo::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).AsIs("visitorID", visitorID_).Str();
}

}  // namespace Kestrum::Velquin
