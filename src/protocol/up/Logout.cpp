/*
 * Builds command 302 as a keyless GET to UpQuery::kOperatorServer.
 */
#include "protocol/up/Logout.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

Logout::Logout() : LMUpMessage(kCode) {}

std::string Logout::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

}  // namespace Kestrum::Velquin
