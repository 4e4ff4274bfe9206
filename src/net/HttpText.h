#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "net/HttpRequest.h"

namespace Kestrum::Net {

// The value of every "&tm=" parameter: a 32-bit tick count written as a signed decimal
// (negative once the tick count has passed 2^31 ms).
std::string TickToStr(uint32_t ticks);

// The server's numeric answer: optional leading blanks, an optional sign, decimal digits
// and nothing after them, within the signed 64-bit range. Anything else (empty, text, a
// trailing line break) is not an answer.
bool ParseNumericAnswer(std::string_view text, int64_t& value);

// The low 32 bits of an answer, as a signed number (2^32 + 1 gives 1).
inline int32_t Low32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// A form body: "key=value" per field in key order; two or more fields are joined by "&"
// and followed by one more "&"; blanks and control characters at both ends of the whole
// body are removed. No fields give an empty body.
std::string BuildFormBody(const FormFields& fields);

// UTF-8 (or, failing that, GBK) bytes as wide text.
std::wstring WidenReply(std::string_view bytes);

}  // namespace Kestrum::Net
