#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin::AppConfig {

// The chat inputs' font as [Font] FontStyle keeps it.
struct InputFontStyle {
    int charset = 134;  // the character set number (134: simplified Chinese)
    // 0xRRGGBB; none: the desktop's window-text colour ("clWindowText").
    std::optional<uint32_t> colour;
    std::string name = "宋体";
    int size = 10;  // points
    bool underline = false;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;

    bool operator==(const InputFontStyle&) const = default;
};

// The default input font: "宋体", 10 points, no style, the window-text colour.
inline InputFontStyle DefaultInputFontStyle() {
    return {};
}

// The text of [Font] FontStyle: "Charset=", "Color=", "Name=", "Size=" and then "fsUnderline=1",
// "fsBold=1", "fsItalic=1", "fsStrikeOut=1" for the styles the font has, each entry followed
// by a comma. A colour is written by its name ("clRed", "clWindowText") when it has one,
// else as "$00BBGGRR".
std::string FormatFontStyle(const InputFontStyle& style);

// Reads a FontStyle text: the entries above in any order, a style also as a plain word
// ("fsBold"), a colour also as a decimal number; entries not given keep the default.
// Nothing when the text is blank or any entry cannot be read (unknown entry or colour,
// a size that is no positive number up to 200).
std::optional<InputFontStyle> ParseFontStyle(std::string_view text);

// A colour in the "Color=" form and back; the reading is false for an unknown text and then
// leaves `colour` alone.
std::string ColourToText(const std::optional<uint32_t>& colour);
bool ColourFromText(std::string_view text, std::optional<uint32_t>& colour);

}  // namespace Kestrum::Velquin::AppConfig
