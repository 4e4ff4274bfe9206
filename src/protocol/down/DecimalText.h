#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// Decimal text to a number by the rules of the server's messages: an optional "+" or "-"
// (not both), then digits only, in range. Every number of a message reads through here: the
// attribute reader's, the stamp that tells a message from other markup, the record replies'.
// It needs nothing of the readers, so each of them may use it.
class DecimalText {
public:
    static bool TryInt32(std::string_view text, int32_t& value);
    static bool TryInt64(std::string_view text, int64_t& value);
    // As the above; a text that does not convert throws DownParseError with
    // ConversionMessage(text).
    static int32_t ToInt32(std::string_view text);
    static int64_t ToInt64(std::string_view text);
    // The message of the conversion error of `text`.
    static std::string ConversionMessage(std::string_view text);
};

}  // namespace Kestrum::Velquin
