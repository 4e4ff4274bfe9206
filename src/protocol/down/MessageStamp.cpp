#include "protocol/down/MessageStamp.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

std::optional<MessageStamp> MessageStamp::Of(std::string_view tp, std::string_view tm) {
    MessageStamp stamp{};
    if (!AttributeReader::TryInt64(tm, stamp.tm) || !AttributeReader::TryInt32(tp, stamp.tp))
        return std::nullopt;
    return stamp;
}

}  // namespace Kestrum::Velquin
