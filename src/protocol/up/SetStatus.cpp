/*
 * Writes the status as a signed decimal, for example 2 gives "/OperatorServer?cmd=316&status=2".
 */
#include "protocol/up/SetStatus.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

SetStatus::SetStatus(int32_t status) : LMUpMessage(kCode), status_(status) {}

std::string SetStatus::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Decimal("status", status_).Str();
}

}  // namespace Kestrum::Velquin
