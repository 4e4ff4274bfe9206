#include "protocol/up/RemoteStep.h"

#include <utility>

#include "platform/Gbk.h"
#include "protocol/up/UpQuery.h"
#include "util/Base64.h"

namespace Kestrum::Velquin {

RemoteStep::RemoteStep(std::string visitorID, int32_t step, int32_t type, std::string text)
    : LMUpMessage(kCode),
      visitorID_(std::move(visitorID)),
      step_(step),
      type_(type),
      text_(std::move(text)) {}

std::string RemoteStep::GetUrl() const {
    // Decimal digits and the Base64 alphabet cannot end a key, so the bare keys stay safe.
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("visitorID", visitorID_)
        .Bare("step", std::to_string(step_))
        .Bare("type", std::to_string(type_))
        .Bare("remotoid", Base64Encode(Platform::Utf8ToGbk(text_)))
        .Str();
}

}  // namespace Kestrum::Velquin
