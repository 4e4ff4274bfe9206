#include "util/ShownName.h"

#include <vector>

#include "platform/Gbk.h"
#include "util/HtmlSafe.h"

namespace Kestrum::Velquin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";            // U+FFFD
constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";     // U+2068
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";  // U+2069

// The code point of one well-formed UTF-8 character.
char32_t CodePoint(std::string_view ch) {
    const auto lead = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) return lead;
    char32_t code = lead & (0x7F >> ch.size());
    for (size_t i = 1; i < ch.size(); ++i) code = (code << 6) | (ch[i] & 0x3F);
    return code;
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

std::string_view Utf8Prefix(std::string_view text, size_t maxChars) {
    if (text.size() <= maxChars) return text;
    size_t chars = 0;
    int trailing = 0;  // continuation bytes taken into the current character so far
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (continuation && chars > 0 && trailing < 3) {
            ++trailing;
            continue;
        }
        if (chars == maxChars) return text.substr(0, i);
        ++chars;
        trailing = 0;
    }
    return text;
}

std::string FullShownName(std::string_view name) {
    // Each character as it is shown: its own bytes, a blank or the replacement mark.
    std::vector<std::string_view> chars;
    bool rightToLeft = false;
    for (std::string_view ch : Platform::Utf8Characters(name)) {
        if (!Platform::ScanUtf8(ch).valid) {
            chars.push_back(kReplacement);
            continue;
        }
        const char32_t code = CodePoint(ch);
        if (BreaksTheLine(code)) {
            chars.push_back(" ");
        } else if (IsDirectionControl(code)) {
            chars.push_back(kReplacement);
        } else {
            rightToLeft = rightToLeft || IsRightToLeft(code);
            chars.push_back(ch);
        }
    }
    std::string out;
    out.reserve(name.size() + 8);
    if (rightToLeft) out += kFirstStrongIsolate;
    for (std::string_view ch : chars) out += ch;
    if (rightToLeft) out += kPopDirectionalIsolate;
    return out;
}

std::string WithoutDirectionControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // U+202A-U+202E are E2 80 AA-AE; U+2066-U+2069 are E2 81 A6-A9.
        if (text[i] == '\xE2' && i + 2 < text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            if ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
                (second == 0x81 && third >= 0xA6 && third <= 0xA9)) {
                out += kReplacement;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string LineNameHtml(std::string_view name) {
    return HtmlEscape(FullShownName(name));
}

}  // namespace Kestrum::Velquin
