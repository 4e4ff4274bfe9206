/*
 * Builds the long poll, command 303, whose one key lastMsgTime is the 64-bit time stamp written
 * through Decimal.
 */
#include "protocol/up/GetMsg.h"

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

GetMsg::GetMsg(int64_t lastMsgTime) : LMUpMessage(kCode), lastMsgTime_(lastMsgTime) {}

std::string GetMsg::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Decimal("lastMsgTime", lastMsgTime_).Str();
}

}  // namespace Kestrum::Velquin
