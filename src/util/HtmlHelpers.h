#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// The character attributes of a chat input, as the chat HTML builder uses them.
struct FontAttributes {
    std::string name;     // font family
    int size = 9;         // points
    uint32_t colour = 0;  // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// "#RRGGBB" (upper-case hex) of a 0xRRGGBB colour.
std::string ColourToHtml(uint32_t colour);

// Replaces every occurrence of `pattern` (case-sensitive, left to right, inserted text
// never searched again). An empty pattern changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// The chat HTML of a typed text: entities for & > < blank, "<br/>" for line feeds,
// addresses turned into links, the whole wrapped in a span styled by the edition code
// and the font (when given; its family followed by the generic "sans-serif").
// `useColour` only counts in the VER_KORMELD edition.
std::string TextToHtml(std::string_view text, const std::optional<FontAttributes>& font,
                       bool useColour);

// Plain text of chat HTML: "<br/>" becomes CR LF, "&nbsp;" a blank, "&lt;" "<", "&gt;" ">",
// and "&amp;" "&" last. Other tags and entities stay.
std::string HtmlToText(std::string_view html);

struct ParsedHtml {
    std::string innerHtml;
    std::string innerText;
};

// Parses an HTML fragment as the content of a body element and returns the body's inner
// HTML (serialized again) and its inner text (block ends and <br> as CR LF, blanks
// collapsed, non-breaking spaces as blanks). Both are empty when the fragment cannot be
// parsed, including fragments too large for the parser's limits.
ParsedHtml ParseHtml(std::string_view fragment);

// "<span style='font-size:11pt;" [+ "font-weight:bold;"] + "color:" + colour + "'>" +
// text + "</span>". `text` is HTML: escape outside text first.
std::string MakeStyledSpan(std::string_view text, std::string_view colour, bool bold);

// "<a id='" + id + "' name='" + name + "' href='#" + target + "' >" + text + "</a>".
// The arguments are HTML: escape outside text first.
std::string MakeAnchor(std::string_view text, std::string_view name, std::string_view id,
                       std::string_view target);

}  // namespace Kestrum::Velquin
