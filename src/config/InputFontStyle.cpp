/*
 * Converts the chat input font between InputFontStyle and the comma-separated key=value text. In
 * memory a colour is 0xRRGGBB, and an empty optional means the window-text colour. In text a
 * colour is a palette name, "clWindowText" or a "$" hex number in BBGGRR order, and Swap converts
 * between the two byte orders. ParseFontStyle starts from the defaults, applies the entries in
 * order and gives nothing as soon as one entry cannot be read.
 */
#include "config/InputFontStyle.h"

#include <charconv>
#include <cstdio>

#include "platform/AsciiText.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

// The colour names of the stored form and their colours (0xBBGGRR as stored).
struct NamedColour {
    const char* name;
    uint32_t bgr;
};
constexpr NamedColour kNamedColours[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080}, {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},   {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};
constexpr const char* kWindowText = "clWindowText";
// The stored number of the window-text colour (a system colour; -16777208 written in
// decimal).
constexpr uint32_t kWindowTextNumber = 0xFF000008;

// Exchanges the low and high bytes, keeps the middle byte and drops the top byte, so 0x112233
// becomes 0x332211. Applying it twice gives back the low 24 bits.
uint32_t Swap(uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The whole text must be a number, so "" and "12x" give nothing. A leading '-' is accepted, and a
// "0x" prefix is not, so callers strip the prefix first.
std::optional<int64_t> Number(std::string_view text, int base) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}

}  // namespace

std::string ColourToText(const std::optional<uint32_t>& colour) {
    if (!colour) return kWindowText;
    // The top byte is masked off before the lookup. Red 0xFF0000 swaps to 0x0000FF and is written
    // as "clRed".
    const uint32_t bgr = Swap(*colour & 0xFFFFFF);
    for (const NamedColour& named : kNamedColours)
        if (named.bgr == bgr) return named.name;
    char text[16];
    // A colour with no name, such as 0x123456, swaps to 0x563412 and is written as "$00563412".
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(bgr));
    return text;
}

bool ColourFromText(std::string_view text, std::optional<uint32_t>& colour) {
    text = Platform::TrimBlanks(text);
    if (Platform::EqualsNoCase(text, kWindowText)) {
        colour.reset();
        return true;
    }
    for (const NamedColour& named : kNamedColours) {
        if (Platform::EqualsNoCase(text, named.name)) {
            // The table holds BGR values, so the name's value is swapped to RGB before it is
            // stored.
            colour = Swap(named.bgr);
            return true;
        }
    }
    std::optional<int64_t> number;
    if (!text.empty() && text.front() == '$')
        number = Number(text.substr(1), 16);
    else if (Platform::StartsWithNoCase(text, "0x"))
        number = Number(text.substr(2), 16);
    else
        number = Number(text, 10);
    // A number is a 32-bit value, in decimal also written signed.
    if (!number || *number < INT32_MIN || *number > 0xFFFFFFFF) return false;
    // Decimal -16777208 casts to 0xFF000008 and is read as the window-text colour, just as
    // "$FF000008" is.
    const auto value = static_cast<uint32_t>(*number);
    if (value == kWindowTextNumber) {
        colour.reset();
        return true;
    }
    // Every false return comes before `colour` is assigned. An accepted "$000000FF" swaps to
    // 0xFF0000, which is red.
    if (value > 0xFFFFFF) return false;  // another system or palette colour
    colour = Swap(value);
    return true;
}

std::string FormatFontStyle(const InputFontStyle& style) {
    std::string out;
    // For the default style this gives "Charset=134,Color=clWindowText,Name=宋体,Size=10,". The
    // trailing comma is harmless because ParseFontStyle skips empty entries.
    out += "Charset=" + std::to_string(style.charset) + ",";
    out += "Color=" + ColourToText(style.colour) + ",";
    out += "Name=" + style.name + ",";
    out += "Size=" + std::to_string(style.size) + ",";
    if (style.underline) out += "fsUnderline=1,";
    if (style.bold) out += "fsBold=1,";
    if (style.italic) out += "fsItalic=1,";
    if (style.strikeOut) out += "fsStrikeOut=1,";
    return out;
}

std::optional<InputFontStyle> ParseFontStyle(std::string_view text) {
    text = Platform::TrimBlanks(text);
    // A blank text gives nothing, not the default style.
    if (text.empty()) return std::nullopt;
    InputFontStyle style;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view entry = Platform::TrimBlanks(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Doubled or trailing commas produce empty entries, which are skipped.
        if (entry.empty()) continue;
        const size_t equals = entry.find('=');
        const std::string_view key = Platform::TrimBlanks(entry.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos
                                           ? std::string_view()
                                           : Platform::TrimBlanks(entry.substr(equals + 1));
        const bool plain = equals == std::string_view::npos;
        bool* flag = nullptr;
        if (Platform::EqualsNoCase(key, "fsUnderline"))
            flag = &style.underline;
        else if (Platform::EqualsNoCase(key, "fsBold"))
            flag = &style.bold;
        else if (Platform::EqualsNoCase(key, "fsItalic"))
            flag = &style.italic;
        else if (Platform::EqualsNoCase(key, "fsStrikeOut"))
            flag = &style.strikeOut;
        if (flag) {
            // A plain word or "=1" adds the style; "=0" leaves it off.
            if (plain || value == "1")
                *flag = true;
            else if (value != "0")
                return std::nullopt;
            continue;
        }
        // Keys other than the style flags need a value, so a plain "Size" rejects the whole text.
        if (plain) return std::nullopt;
        if (Platform::EqualsNoCase(key, "Charset")) {
            const auto n = Number(value, 10);
            // The character set must be 0 to 255.
            if (!n || *n < 0 || *n > 255) return std::nullopt;
            style.charset = static_cast<int>(*n);
        } else if (Platform::EqualsNoCase(key, "Color")) {
            if (!ColourFromText(value, style.colour)) return std::nullopt;
        } else if (Platform::EqualsNoCase(key, "Name")) {
            if (value.empty()) return std::nullopt;
            style.name = std::string(value);
        } else if (Platform::EqualsNoCase(key, "Size")) {
            const auto n = Number(value, 10);
            // The size must be 1 to 200 points, so "0" or "-3" rejects the text.
            if (!n || *n <= 0 || *n > 200) return std::nullopt;
            style.size = static_cast<int>(*n);
        } else {
            // An unknown key rejects the text. A repeated known key overwrites the earlier value.
            return std::nullopt;
        }
    }
    return style;
}

}  // namespace Kestrum::Velquin::AppConfig
