#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kestrum::Velquin {

// What every message carries: a type code (`tp`) and a time stamp (`tm`) that read as
// numbers. An element without both is no message, whatever its name and wherever it stands
// (a batch root stamped with a `tm` of its own, an element of another kind among the
// messages), and its `tm` never moves lastMsgTime. The walk of a batch, the fast reader's
// check of its root and the split of a reply that does not load all decide it here.
struct MessageStamp {
    int32_t tp;
    int64_t tm;

    // The stamp of an element whose `tp` and `tm` have the values `tp` and `tm` (empty for a
    // missing attribute), read as a message's are read (DecimalText::TryInt32 and
    // TryInt64); none when either is no number.
    static std::optional<MessageStamp> Of(std::string_view tp, std::string_view tm);
};

}  // namespace Kestrum::Velquin
