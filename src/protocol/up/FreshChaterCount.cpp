/*
 * Builds command 3003 as a keyless GET to UpQuery::kOperatorServer; the message holds no state
 * beyond its code.
 */
#include "protocol/up/FreshChaterCount.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

FreshChaterCount::FreshChaterCount() : LMUpMessage(kCode) {}

std::string FreshChaterCount::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

}  // namespace Kestrum::Velquin
