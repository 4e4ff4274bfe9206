/*
 * Checks the text and HTML helpers: ReplaceAll, TextToHtml with its escaping, address linking and
 * wrapping span, HtmlToText, ParseHtml and the span, anchor and colour builders. TextToHtml's
 * wrapping depends on the edition code, and several tests set it, so the fixture saves the code
 * before each test and restores it afterwards. Plain and Unwrap let link cases compare only the
 * body. Plain converts with no font and a false flag, and Unwrap strips the default 13px span that
 * edition 10 puts around the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/HtmlHelpers.h"
#include "util/SharedState.h"

namespace V = Kestrum::Velquin;

namespace {

// Runs each test under a chosen edition code and puts the previous one back.
class HtmlHelpers : public ::testing::Test {
protected:
    // SetUp runs before each test body and TearDown after it, so a test that sets another edition
    // code leaves the next test with the code it found.
    void SetUp() override { saved_ = V::GetEditionCode(); }
    void TearDown() override { V::SetEditionCode(saved_); }
    int saved_ = 10;
};

// With no font and a false flag, edition 10 wraps the result in the 13px span that Unwrap expects.
std::string Plain(std::string_view text) {
    return V::TextToHtml(text, std::nullopt, false);
}

// rfind from position 0 can only match at the start, so this is a prefix check. The body is then
// cut after the head and before the last 7 bytes, the length of "</span>"; for example "<span
// style='font-size:13px;'>hi</span>" gives "hi".
std::string Unwrap(const std::string& html) {
    const std::string head = "<span style='font-size:13px;'>";
    EXPECT_EQ(html.rfind(head, 0), 0u) << html;
    return html.substr(head.size(), html.size() - head.size() - 7);
}

}  // namespace

// The cases show a left-to-right pass without overlap: "aaaa" with "aa" gives two matches, not
// three. An empty pattern leaves the text as it is, and a multi-byte UTF-8 pattern matches byte
// for byte.
TEST_F(HtmlHelpers, ReplaceAll) {
    struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"@v @v", "@v", "A", "A A"},
        {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
        {"aaaa", "aa", "b", "bb"},
        {"abc", "", "x", "abc"},
        {"ABC", "b", "x", "ABC"},  // case-sensitive
        {"", "a", "b", ""},
        {"中文中", "中", "x", "x文x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::ReplaceAll(c.text, c.pattern, c.replacement), c.result) << c.text;
    }
}

TEST_F(HtmlHelpers, TextToHtmlLinksAndEscapes) {
    V::SetEditionCode(10);
    // A blank becomes &nbsp;, and & inside the address becomes &amp; in both the href and the link
    // text. A tab is appended after the address in both places.
    EXPECT_EQ(Plain("see http://a.b/c?x=1&y=2 now"),
              "<span style='font-size:13px;'>see&nbsp;<a href='http://a.b/c?x=1&amp;y=2\t' "
              "target='_blank'>http://a.b/c?x=1&amp;y=2\t</a>&nbsp;now</span>");

    // The cases bound what counts as an address: the scheme must be all lower or all upper case
    // and be followed by "//". A trailing "." or "/" is left outside the link, and the link ends
    // at a character such as "=" or a non-ASCII byte.
    struct {
        const char* text;
        const char* body;
    } cases[] = {
        {"http://abcd", "<a href='http://abcd\t' target='_blank'>http://abcd\t</a>"},
        {"http://abc", "http://abc"},      // too short
        {"Http://a.b.c", "Http://a.b.c"},  // mixed-case scheme
        {"a.b/c", "a.b/c"},                // no scheme
        {"HTTPS://AB.CD", "<a href='HTTPS://AB.CD\t' target='_blank'>HTTPS://AB.CD\t</a>"},
        {"http://ab.c", "http://ab.c"},  // the rest after the "." needs two characters
        {"http://a.b/c.", "<a href='http://a.b/c\t' target='_blank'>http://a.b/c\t</a>."},
        {"http://a.b/c/", "<a href='http://a.b/c\t' target='_blank'>http://a.b/c\t</a>/"},
        {"mailto:x@y.z", "mailto:x@y.z"},  // no "//"
        {"a<b", "a&lt;b"},
        {"x\ny", "x<br/>y"},
        {"x\r\ny", "x\r<br/>y"},
        {"a & b > c", "a&nbsp;&amp;&nbsp;b&nbsp;&gt;&nbsp;c"},
        {"\"quoted\" 'text'", "\"quoted\"&nbsp;'text'"},
        {"", ""},
        // Two links and text around them.
        {"ftp://x.yz and http://p.q/r",
         "<a href='ftp://x.yz\t' target='_blank'>ftp://x.yz\t</a>&nbsp;and&nbsp;"
         "<a href='http://p.q/r\t' target='_blank'>http://p.q/r\t</a>"},
        // A text that is no address stays text even when escaping makes it look like
        // one running into the next address ("&nbsp;" matches the address characters).
        {"ftp://x.y and http://p.q/r",
         "ftp://x.y&nbsp;and&nbsp;<a href='http://p.q/r\t' target='_blank'>http://p.q/r\t</a>"},
        {"http://a.b/c?x=1&y=<2>",
         "<a href='http://a.b/c?x=1&amp;y\t' target='_blank'>http://a.b/c?x=1&amp;y\t</a>"
         "=&lt;2&gt;"},
        // Non-ASCII bytes are not word characters: the link stops before them.
        {"http://ab.cd中文", "<a href='http://ab.cd\t' target='_blank'>http://ab.cd\t</a>中文"},
        // An address never runs across a line break.
        {"http://a\nbcd", "http://a<br/>bcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(Unwrap(Plain(c.text)), c.body) << c.text;
}

// Only the absence of an "<a " tag is checked; an apostrophe would end the single-quoted href that
// TextToHtml writes.
TEST_F(HtmlHelpers, TextToHtmlNeverLetsAnAddressBreakOutOfItsLink) {
    V::SetEditionCode(10);
    // The "." of the pattern matches any character, an apostrophe too: such an address
    // stays text, with or without a tab typed after it.
    for (const char* text : {"http://a'onmouseover=alert", "http://a'onmouseover=alert\tx"}) {
        const std::string html = Plain(text);
        EXPECT_EQ(html.find("<a "), std::string::npos) << html;
    }
}

// With a font, the style opens with ";" and gives the size in pt, the family followed by
// sans-serif, a theme-font entry and the colour as #RRGGBB. Bold, italic and decoration come after
// the colour.
TEST_F(HtmlHelpers, TextToHtmlWrapping) {
    V::FontAttributes font;
    font.name = "宋体";
    font.size = 10;
    font.colour = 0xFF0000;

    V::SetEditionCode(10);
    EXPECT_EQ(V::TextToHtml("hi", font, false),
              "<span style=';font-size:10pt;font-family:宋体,sans-serif;"
              "mso-ascii-theme-font:minor-fareast;color:#FF0000;'>hi</span>");
    // Without a font the true flag changes nothing under edition 10: the default 13px span is
    // used.
    EXPECT_EQ(V::TextToHtml("hi", std::nullopt, true), "<span style='font-size:13px;'>hi</span>");
    // The family the page may not know falls back to the generic sans-serif face.
    for (const auto& [family, style] :
         {std::pair{"Sans Serif", "font-family:Sans Serif,sans-serif;"},
          std::pair{"", "font-family:sans-serif;"}}) {
        V::FontAttributes f = font;
        f.name = family;
        EXPECT_NE(V::TextToHtml("hi", f, false).find(style), std::string::npos) << family;
    }

    struct {
        bool bold, italic, underline, strike;
        const char* tail;
    } styles[] = {
        {true, false, false, false, "font-weight:bold;"},
        {false, true, false, false, "font-style:italic;"},
        {false, false, true, false, "text-decoration:underline;"},
        {false, false, false, true, "text-decoration:line-through;"},
        {true, true, true, true,
         "font-weight:bold;font-style:italic;text-decoration:underline line-through;"},
    };
    for (const auto& s : styles) {
        V::FontAttributes f = font;
        // 0x00A0B has fewer than six hex digits; the expected "#000A0B" shows zero padding to six.
        f.colour = 0x00A0B;
        f.bold = s.bold;
        f.italic = s.italic;
        f.underline = s.underline;
        f.strikeOut = s.strike;
        EXPECT_EQ(V::TextToHtml("x", f, false),
                  std::string("<span style=';font-size:10pt;font-family:宋体,sans-serif;"
                              "mso-ascii-theme-font:minor-fareast;color:#000A0B;") +
                      s.tail + "'>x</span>");
    }

    // Under edition code 4 only the colour survives, and only when the flag is true. With a false
    // flag, or with no font, the span has no style at all.
    V::SetEditionCode(4);
    EXPECT_EQ(V::TextToHtml("hi", font, true), "<span style=';color:#FF0000;'>hi</span>");
    EXPECT_EQ(V::TextToHtml("hi", font, false), "<span>hi</span>");
    EXPECT_EQ(V::TextToHtml("hi", std::nullopt, true), "<span>hi</span>");
}

// Each input is at least 65536 bytes: plain letters, a scheme with a long host, a short address
// followed by slashes, schemes back to back, and many short addresses separated by blanks.
TEST_F(HtmlHelpers, TextToHtmlTakesLongLines) {
    V::SetEditionCode(10);
    const std::string lines[] = {
        std::string(65536, 'a'),
        "http://" + std::string(65536, 'a'),
        "http://ab.c" + std::string(65536, '/'),
        [] {
            std::string s;
            while (s.size() < 65536) s += "http://";
            return s;
        }(),
        [] {
            std::string s;
            while (s.size() < 65536) s += "http://a.b ";
            return s;
        }(),
    };
    // A backtracking address pattern would take minutes on these; the pass is linear.
    for (const auto& line : lines) {
        const std::string html = Plain(line);
        // Checking the first seven bytes only shows that a result came back holding the start of
        // the text; finishing at all is what this test is for.
        EXPECT_NE(html.find(line.substr(0, 7)), std::string::npos) << line.substr(0, 16);
    }
}

// Only <br/>, &nbsp;, &lt;, &gt; and &amp; are converted, each in one pass. So "&amp;lt;" ends as
// "&lt;", not "<", and a bare <br> stays markup.
TEST_F(HtmlHelpers, HtmlToText) {
    struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"a<br/>b&amp;lt;", "a\r\nb&lt;"},
        {"x&nbsp;&lt;y&gt;", "x <y>"},
        {"<b>bold</b>&copy;", "<b>bold</b>&copy;"},  // other tags and entities stay
        {"a<br>b", "a<br>b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(V::HtmlToText(c.html), c.text) << c.html;
}

// innerHtml is the parser's serialisation: double-quoted attributes, lower-case tags, implied </p>
// and <tbody> added, misnested tags repaired. innerText collapses blanks and leaves out script,
// comment and image content. It ends a paragraph with a blank line and a div with one line break,
// separates cells with a tab and rows with CRLF, and keeps blanks inside <pre>.
TEST_F(HtmlHelpers, ParseHtml) {
    struct {
        const char* html;
        const char* inner;
        const char* text;
    } cases[] = {
        {"<span style='font-size:13px;'>hello&nbsp;world</span>",
         "<span style=\"font-size:13px;\">hello&nbsp;world</span>", "hello world"},
        {"a<br/>b", "a<br>b", "a\r\nb"},
        {"<P>one<p>two", "<p>one</p><p>two</p>", "one\r\n\r\ntwo"},
        {"<div>x</div><div>y</div>", "<div>x</div><div>y</div>", "x\r\ny"},
        {"  lots   of\n blanks ", "  lots   of\n blanks ", "lots of blanks"},
        {"<b>x</i>y", "<b>xy</b>", "xy"},
        {"a&lt;b &amp; c", "a&lt;b &amp; c", "a<b & c"},
        {"<script>var a = '<b>';</script>t", "<script>var a = '<b>';</script>t", "t"},
        {"<!-- note -->t", "<!-- note -->t", "t"},
        {"<img src=\"x.gif\">", "<img src=\"x.gif\">", ""},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         "<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></tbody></table>",
         "a\tb\r\nc"},
        {"<pre>a\n  b</pre>", "<pre>a\n  b</pre>", "a\r\n  b"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const V::ParsedHtml parsed = V::ParseHtml(c.html);
        EXPECT_EQ(parsed.innerHtml, c.inner) << c.html;
        EXPECT_EQ(parsed.innerText, c.text) << c.html;
    }
}

// 5000 nested spans still parse to their text, while 20000 nested divs are refused, with both
// strings empty rather than a partial result.
TEST_F(HtmlHelpers, ParseHtmlOfHostileInputGivesDefinedResults) {
    // Deep nesting is parsed; beyond the parser's limits both results are empty.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<span>";
    deep += "x";
    EXPECT_EQ(V::ParseHtml(deep).innerText, "x");

    std::string tooMany;
    for (int i = 0; i < 20000; ++i) tooMany += "<div>";
    const V::ParsedHtml refused = V::ParseHtml(tooMany);
    EXPECT_EQ(refused.innerHtml, "");
    EXPECT_EQ(refused.innerText, "");

    // The text of an SVG <style> is escaped again: parsed once more, it stays text.
    EXPECT_EQ(V::ParseHtml("<svg><style>&lt;/style&gt;&lt;img src=x onerror=alert(1)&gt;"
                           "</style></svg>")
                  .innerHtml,
              "<svg><style>&lt;/style&gt;&lt;img src=x onerror=alert(1)&gt;</style></svg>");

    // Invalid UTF-8 comes back as replacement characters, never as raw bytes.
    const V::ParsedHtml bad = V::ParseHtml("a\xFF\xC3");
    // Each of the two invalid bytes becomes one U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(bad.innerText, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

// MakeStyledSpan writes 11pt, an optional bold and the colour string as passed, with no trailing
// semicolon. MakeAnchor takes the text, the name, the id and the href fragment in that order.
TEST_F(HtmlHelpers, SpansAndAnchors) {
    EXPECT_EQ(V::MakeStyledSpan("客服 10:00", "#0000FF", true),
              "<span style='font-size:11pt;font-weight:bold;color:#0000FF'>客服 10:00</span>");
    EXPECT_EQ(V::MakeStyledSpan("x", "#999999", false),
              "<span style='font-size:11pt;color:#999999'>x</span>");
    EXPECT_EQ(V::MakeAnchor("接受", "@Pc@33Accept", "accept", "33"),
              "<a id='accept' name='@Pc@33Accept' href='#33' >接受</a>");
    EXPECT_EQ(V::ColourToHtml(0xFF0000), "#FF0000");
    EXPECT_EQ(V::ColourToHtml(0x0000FF), "#0000FF");
    // Only the low 24 bits are written: the high byte of 0xFF123456 is dropped.
    EXPECT_EQ(V::ColourToHtml(0xFF123456), "#123456");
}
