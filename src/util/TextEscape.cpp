/*
 * Holds the percent, form and XML entity encoders for text sent to the server, and the form
 * decoder for text read back. PercentEscape and FormEncode walk the bytes one at a time and write
 * "%XX" through AppendPercentByte for each byte they don't keep. The UTF-8 variants pass through
 * ToUtf8, which copies the text unchanged, and FormEncodeGbk converts to GBK first. HttpDecodeUtf8
 * undoes form encoding and then turns ill-formed UTF-8 into "?" through ReplaceInvalidUtf8.
 */
#include "util/TextEscape.h"

#include <cstdint>

#include "platform/AsciiText.h"
#include "platform/Gbk.h"

namespace Kestrum::Velquin {
namespace {

bool NeedsPercentEscape(unsigned char c) {
    // DEL too: the HTTP client refuses a URL that holds it, and the server decodes %7F to
    // the same byte.
    if (c <= 0x20 || c >= 0x7F) return true;
    // For example, "a=b c" becomes "a%3Db%20c".
    switch (c) {
        case '#':
        case '%':
        case '&':
        case '*':
        case '+':
        case '<':
        case '=':
        case '>':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Copies well-formed UTF-8 and writes "?" for every byte sequence that is not
// (each maximal ill-formed subpart counts once, as the platform decoders do).
std::string ReplaceInvalidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Platform::Utf8Step step = Platform::ScanUtf8(s.substr(i));
        if (step.valid) {
            out.append(s.substr(i, step.length));
        } else {
            out.push_back('?');
        }
        // Advances by the step's length whether or not it is valid, so one ill-formed subpart
        // yields a single "?".
        i += step.length;
    }
    return out;
}

}  // namespace

void AppendPercentByte(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    // Writes the high nibble, then the low one: 0xE4 gives "%E4" and 0x0A gives "%0A".
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
}

std::string ToUtf8(std::string_view text) {
    return std::string(text);
}

std::string PercentEscape(std::string_view bytes) {
    std::string out;
    // Reserves for the worst case, where every byte grows to three.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsPercentEscape(c)) {
            AppendPercentByte(out, c);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string UrlEncodeUtf8(std::string_view text) {
    return PercentEscape(ToUtf8(text));
}

std::string FormEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // For example, "a b@(x)" becomes "a+b@(x)", while the two bytes C3 A9 become "%C3%A9".
        if (IsAsciiAlnum(c)) {
            out.push_back(ch);
            continue;
        }
        switch (c) {
            case '!':
            case '$':
            case '\'':
            case '(':
            case ')':
            case '*':
            case '-':
            case '.':
            case '@':
            case '_':
                out.push_back(ch);
                break;
            case ' ':
                out.push_back('+');
                break;
            default:
                AppendPercentByte(out, c);
        }
    }
    return out;
}

std::string FormEncodeGbk(std::string_view text) {
    return FormEncode(Platform::Utf8ToGbk(text));
}

std::string HttpEncodeUtf8(std::string_view text) {
    // The form encoding keeps "(" and "@"; the login signature needs them escaped.
    return ReplaceBytes(FormEncode(ToUtf8(text)), [](char ch) -> const char* {
        // Runs after form encoding, so the "%" it inserts is not escaped again: "a@b" becomes
        // "a%40b".
        return ch == '(' ? "%28" : ch == '@' ? "%40" : nullptr;
    });
}

std::string XmlEscape(std::string_view text) {
    return ReplaceBytes(text, [](char ch) -> const char* {
        switch (ch) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '&':
                return "&amp;";
            default:
                return nullptr;
        }
    });
}

std::string XmlAttrEscape(std::string_view text) {
    return ReplaceBytes(text, [](char ch) -> const char* {
        switch (ch) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '\'':
                return "&apos;";
            case '"':
                return "&quot;";
            case '&':
                return "&amp;";
            default:
                return nullptr;
        }
    });
}

std::string HttpDecodeUtf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '+') {
            bytes.push_back(' ');
        } else if (ch == '%') {
            // Tested before the length check, so a "%%" at the very end decodes to "%" instead of
            // throwing.
            if (i + 1 < text.size() && text[i + 1] == '%') {
                bytes.push_back('%');
                ++i;
                continue;
            }
            // Fewer than two characters after "%": "ab%4" throws at offset 2.
            if (text.size() - i < 3) {
                throw DecodeError("truncated escape at offset " + std::to_string(i));
            }
            const int hi = Platform::HexValue(text[i + 1]);
            const int lo = Platform::HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                throw DecodeError("bad escape at offset " + std::to_string(i));
            }
            // A decoded byte is never read again as syntax: "%2B" yields "+", not a blank.
            bytes.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            bytes.push_back(ch);
        }
    }
    // Checks the decoded bytes as a whole, so the valid escapes "%E4%B8%AD" keep their character
    // while a lone "%C3" becomes "?".
    return ReplaceInvalidUtf8(bytes);
}

}  // namespace Kestrum::Velquin
