/*
 * Builds the monitor command's query on the operator-manager servlet rather than the operator
 * servlet.
 */
#include "protocol/up/MonitorOperator.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

MonitorOperator::MonitorOperator(std::string operatorID, bool monitor)
    : LMUpMessage(kCode), operatorID_(std::move(operatorID)), monitor_(monitor) {}

std::string MonitorOperator::GetUrl() const {
    // Example: ID op7 with monitor true gives
    // "/OperatorManagerServer?cmd=401&operatorID=op7&monitor=1".
    return UpQuery(UpQuery::kOperatorManagerServer, kCode)
        .AsIs("operatorID", operatorID_)
        .Flag("monitor", monitor_)
        .Str();
}

}  // namespace Kestrum::Velquin
