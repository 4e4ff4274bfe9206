/*
 * The constructor stores the given status as is; values other than kBad or kGood are not rejected.
 */
#include "protocol/up/ConnectionStatus.h"

namespace Kestrum::Velquin {

ConnectionStatus::ConnectionStatus(int32_t status) : status(status) {}

}  // namespace Kestrum::Velquin
