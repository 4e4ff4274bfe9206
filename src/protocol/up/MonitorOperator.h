/*
 * Declares the monitor command, which keeps the target operator's ID and a start-or-stop flag for
 * GetUrl to write into its query.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Starts or stops monitoring another operator.
class MonitorOperator : public LMUpMessage {
public:
    // Passed to the base class and written after "cmd=" in the query.
    static constexpr int32_t kCode = 401;

    MonitorOperator(std::string operatorID, bool monitor);

    std::string GetUrl() const override;

    const std::string& GetOperatorID() const { return operatorID_; }
    bool IsMonitor() const { return monitor_; }

private:
    std::string operatorID_;
    bool monitor_ = false;
};

}  // namespace Kestrum::Velquin
