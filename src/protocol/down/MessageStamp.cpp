/*
 * Decides whether an element is a message by converting both its tp and tm texts.
 */
#include "protocol/down/MessageStamp.h"

#include "protocol/down/DecimalText.h"

namespace Kestrum::Velquin {

std::optional<MessageStamp> MessageStamp::Of(std::string_view tp, std::string_view tm) {
    MessageStamp stamp{};
    // tm is tried first and the check stops at the first failure; tp "835" with an empty tm gives
    // no stamp.
    if (!DecimalText::TryInt64(tm, stamp.tm) || !DecimalText::TryInt32(tp, stamp.tp))
        return std::nullopt;
    return stamp;
}

}  // namespace Kestrum::Velquin
