#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/InputFontStyle.h"

using namespace Kestrum::Velquin::AppConfig;

namespace {

InputFontStyle Style(const char* name, int size, std::optional<uint32_t> colour,
                     const char* styles = "") {
    InputFontStyle s;
    s.name = name;
    s.size = size;
    s.colour = colour;
    const std::string flags = styles;
    s.underline = flags.find('u') != std::string::npos;
    s.bold = flags.find('b') != std::string::npos;
    s.italic = flags.find('i') != std::string::npos;
    s.strikeOut = flags.find('s') != std::string::npos;
    return s;
}

// The written text, and that the same style is read back from it.
TEST(InputFontStyle, WrittenInTheStoredOrderAndReadBack) {
    struct Case {
        InputFontStyle style;
        const char* text;
    } cases[] = {
        {DefaultInputFontStyle(), "Charset=134,Color=clWindowText,Name=宋体,Size=10,"},
        {Style("Noto Sans CJK SC", 14, 0xFF0000, "b"),
         "Charset=134,Color=clRed,Name=Noto Sans CJK SC,Size=14,fsBold=1,"},
        // Every style, in the order underline, bold, italic, strike-out.
        {Style("宋体", 9, 0x000000, "sibu"),
         "Charset=134,Color=clBlack,Name=宋体,Size=9,fsUnderline=1,fsBold=1,fsItalic=1,"
         "fsStrikeOut=1,"},
        // A colour without a name: "$00BBGGRR".
        {Style("宋体", 12, 0x123456, "i"),
         "Charset=134,Color=$00563412,Name=宋体,Size=12,fsItalic=1,"},
        {Style("宋体", 12, 0x0000FF), "Charset=134,Color=clBlue,Name=宋体,Size=12,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFontStyle(c.style), c.text);
        const auto read = ParseFontStyle(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.style);
    }
}

// Texts written by hand or by older versions: plain style words, numbers for colours, any
// order and letter case, blanks around entries.
TEST(InputFontStyle, ReadsTheOtherFormsOfTheSameEntries) {
    struct Case {
        const char* text;
        InputFontStyle style;
    } cases[] = {
        {"Color=255,Name=Arial,Size=11,fsBold,fsUnderline", Style("Arial", 11, 0xFF0000, "bu")},
        {" size=16 , NAME=Arial , color=$00FF0000 , fsItalic=1 ",
         Style("Arial", 16, 0x0000FF, "i")},
        {"Name=Arial,fsBold=0,Color=clwindowtext", Style("Arial", 10, std::nullopt)},
        {"Color=-16777208,Name=Arial", Style("Arial", 10, std::nullopt)},  // the system colour
        {"Charset=0,Name=Arial",
         [] {
             InputFontStyle s = Style("Arial", 10, std::nullopt);
             s.charset = 0;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = ParseFontStyle(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.style);
    }
}

// A text that cannot be read whole is not read at all: the inputs keep their font.
TEST(InputFontStyle, AnUnreadableTextGivesNothing) {
    for (const char* text :
         {"", "   ", "Name=Arial,Size=0", "Name=Arial,Size=big", "Name=Arial,Size=201",
          "Name=Arial,Color=clNoSuchColour", "Name=Arial,Color=$1FF00000", "Name=Arial,Weight=7",
          "Name=Arial,fsBold=2", "Name=", "Arial", "Charset=300,Name=Arial"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseFontStyle(text).has_value());
    }
}

}  // namespace
