#include "net/HttpText.h"

#include <limits>

#include "platform/Gbk.h"

namespace Kestrum::Net {

std::string TickToStr(uint32_t ticks) {
    return std::to_string(static_cast<int32_t>(ticks));
}

bool ParseNumericAnswer(std::string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    // Accumulate as a negative number so that the minimum of the range fits.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t acc = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        if (acc < (kMin + digit) / 10) return false;
        acc = acc * 10 - digit;
    }
    if (!negative) {
        if (acc == kMin) return false;
        acc = -acc;
    }
    value = acc;
    return true;
}

std::string BuildFormBody(const FormFields& fields) {
    std::string body;
    for (const auto& [key, val] : fields) {
        body.append(key).append("=").append(val);
        if (fields.size() > 1) body.push_back('&');
    }
    size_t begin = 0;
    size_t end = body.size();
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (begin < end && blank(body[begin])) ++begin;
    while (end > begin && blank(body[end - 1])) --end;
    return body.substr(begin, end - begin);
}

std::wstring WidenReply(std::string_view bytes) {
    std::string text = Platform::ToUtf8Guess(bytes);
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return out;
}

}  // namespace Kestrum::Net
