#include "util/ShownName.h"

#include <cstdint>
#include <vector>

namespace Kestrum::Velquin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;
constexpr char32_t kEllipsis = 0x2026;

// Decodes UTF-8; a byte that starts no valid sequence becomes U+FFFD.
std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            length = 1;
            code = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (n & 0x3F);
        }
        if (valid && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                      (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            valid = false;
        if (!valid) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

void Encode(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool BreaksTheLine(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsDirectionControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Letters and marks of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, N'Ko and
// their neighbours, their presentation forms and the historic scripts above U+10800).
bool IsRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || c == 0x200F || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF);
}

}  // namespace

std::string ShownName(std::string_view name, size_t maxChars) {
    std::vector<char32_t> chars = Decode(name);
    bool rightToLeft = false;
    for (char32_t& c : chars) {
        if (BreaksTheLine(c))
            c = U' ';
        else if (IsDirectionControl(c))
            c = kReplacement;
        else if (IsRightToLeft(c))
            rightToLeft = true;
    }
    if (maxChars > 0 && chars.size() > maxChars) {
        // Keep the head and the tail, the head one longer when they cannot be even.
        const size_t kept = maxChars - 1;
        const size_t tail = kept / 2;
        const size_t head = kept - tail;
        std::vector<char32_t> elided(chars.begin(), chars.begin() + static_cast<ptrdiff_t>(head));
        elided.push_back(kEllipsis);
        elided.insert(elided.end(), chars.end() - static_cast<ptrdiff_t>(tail), chars.end());
        chars = std::move(elided);
    }
    std::string out;
    out.reserve(name.size() + 8);
    if (rightToLeft) Encode(kFirstStrongIsolate, out);
    for (char32_t c : chars) Encode(c, out);
    if (rightToLeft) Encode(kPopDirectionalIsolate, out);
    return out;
}

}  // namespace Kestrum::Velquin
