#include "protocol/down/DecimalText.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin {
namespace {

// Eight decimal digits at `p` as a number, converted together (time stamps have 13); false
// when one of the eight bytes is not a digit.
inline bool EightDigits(const char* p, uint64_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    // Each byte is 0x30..0x39 exactly when its high half is 3 and adding 6 keeps it so.
    if (((chunk & 0xF0F0F0F0F0F0F0F0u) |
         (((chunk + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) != 0x3333333333333333u)
        return false;
    chunk -= 0x3030303030303030u;
    chunk = chunk * 10 + (chunk >> 8);  // pairs of digits
    chunk = (((chunk & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
             (((chunk >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
            32;
    value = chunk;
    return true;
#else
    (void)p;
    (void)value;
    return false;
#endif
}

// Decimal text to T: an optional "+" or "-" (not both), then digits only, in range. The
// same rules as std::from_chars after a leading "+", in one pass without its per-digit
// overflow arithmetic; the time stamps of every element go through here.
template <class T>
bool ParseDecimal(std::string_view text, T& value) {
    using Unsigned = std::make_unsigned_t<T>;
    const char* p = text.data();
    const char* const last = p + text.size();
    bool negative = false;
    if (p != last && *p == '+') {
        ++p;
    } else if (p != last && *p == '-') {
        negative = true;
        ++p;
    }
    if (p == last) return false;
    // The magnitude may reach max + 1 for a negative number.
    const Unsigned limit = static_cast<Unsigned>(std::numeric_limits<T>::max()) + negative;
    Unsigned magnitude = 0;
    // As many digits as always fit (9 for 32 bits, 18 for 64) need no range check.
    constexpr int kSafeDigits = std::numeric_limits<T>::digits10;
    const char* const safeEnd = last - p > kSafeDigits ? p + kSafeDigits : last;
    for (uint64_t eight = 0; safeEnd - p >= 8 && EightDigits(p, eight); p += 8)
        magnitude = static_cast<Unsigned>(magnitude * 100000000u + eight);
    for (; p != safeEnd; ++p) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
        if (digit > 9) return false;
        magnitude = static_cast<Unsigned>(magnitude * 10 + digit);
    }
    for (; p != last; ++p) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
        if (digit > 9) return false;
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = static_cast<Unsigned>(magnitude * 10 + digit);
    }
    value = negative ? static_cast<T>(Unsigned{0} - magnitude) : static_cast<T>(magnitude);
    return true;
}

}  // namespace

bool DecimalText::TryInt32(std::string_view text, int32_t& value) {
    return ParseDecimal(text, value);
}

bool DecimalText::TryInt64(std::string_view text, int64_t& value) {
    return ParseDecimal(text, value);
}

int32_t DecimalText::ToInt32(std::string_view text) {
    int32_t value = 0;
    if (!TryInt32(text, value)) throw DownParseError(ConversionMessage(text));
    return value;
}

int64_t DecimalText::ToInt64(std::string_view text) {
    int64_t value = 0;
    if (!TryInt64(text, value)) throw DownParseError(ConversionMessage(text));
    return value;
}

std::string DecimalText::ConversionMessage(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message += "' is not a valid integer value";
    return message;
}

}  // namespace Kestrum::Velquin
