/*
 * Builds command 325 as a keyless GET; the ID field stays empty until SetId stores one.
 */
#include "protocol/up/GetRandomID.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

GetRandomID::GetRandomID() : LMUpMessage(kCode) {}

std::string GetRandomID::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

}  // namespace Kestrum::Velquin
