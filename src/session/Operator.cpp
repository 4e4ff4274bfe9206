/*
 * Maps an operator status number to the text the console shows for it.
 */
#include "session/Operator.h"

namespace Kestrum::Velquin {

const char* OperatorStatusText(int32_t status) {
    switch (status) {
        case Operator::kStatusOffline:
            return "离线";
        case Operator::kStatusOnline:
            return "联机";
        case Operator::kStatusBusy:
            return "忙碌";
        case Operator::kStatusAway:
            return "离开";
        case Operator::kStatusHidden:
            return "隐身";
        default:
            // An unknown number gives an empty string rather than null, so callers may use the
            // pointer directly.
            return "";
    }
}

}  // namespace Kestrum::Velquin
