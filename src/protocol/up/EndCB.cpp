/*
 * Builds command 555's request, addressed to UpQuery::kCBServer, whose only key cid carries the
 * co-browse ID through AsIs.
 */
#include "protocol/up/EndCB.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

EndCB::EndCB(std::string cbID, std::string visitorID)
    : LMUpMessage(kCode), cbID_(std::move(cbID)), visitorID_(std::move(visitorID)) {}

std::string EndCB::GetUrl() const {
    return UpQuery(UpQuery::kCBServer, kCode).AsIs("cid", cbID_).Str();
}

}  // namespace Kestrum::Velquin
