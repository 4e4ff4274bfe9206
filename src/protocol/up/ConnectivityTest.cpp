/*
 * Builds the probe, command 327, as a keyless GET to UpQuery::kOperatorServer, so every call gives
 * identical text.
 */
#include "protocol/up/ConnectivityTest.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

ConnectivityTest::ConnectivityTest() : LMUpMessage(kCode) {}

std::string ConnectivityTest::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

}  // namespace Kestrum::Velquin
