/*
 * Default LogReply: writes the reply as one stamped log line after masking its secrets.
 */
#include "protocol/down/DownBatchSink.h"

#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {

void DownBatchSink::LogReply(const std::string& reply) {
    Log().Log(Loger::kStamp, "ReceiveMsg::", MaskedText(reply).Text());
}

}  // namespace Kestrum::Velquin
