/*
 * Checks the chat HTML guards. HtmlEscape is tested, and so is SanitizeChatHtml, which keeps a
 * small set of tags, attributes, address schemes and style declarations, unwraps other tags to
 * their text and drops some elements with all they hold. Further tests show that a second pass
 * changes nothing and that deep or huge input gives bounded output. They also show that the quick
 * reader SanitizeSimpleChatHtml, whenever it accepts a line, gives exactly what
 * SanitizeChatHtmlParsed gives. Case and Repeat are the shared table row and repetition helper.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/HtmlSafe.h"

namespace V = Kestrum::Velquin;

namespace {

// The name is the failure message; in and out are std::string so a case can hold a NUL byte.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// Concatenates n copies; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

// All five of <, >, &, " and ' are escaped, and & is escaped even when it already starts a
// reference, so "&amp;" becomes "&amp;amp;". Non-ASCII text is left as it is.
TEST(HtmlSafe, HtmlEscape) {
    EXPECT_EQ(V::HtmlEscape("<a href=\"x\" title='y'>&amp;</a>"),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
    EXPECT_EQ(V::HtmlEscape("中文 plain"), "中文 plain");
    EXPECT_EQ(V::HtmlEscape(""), "");
}

// Kept markup is rewritten, not copied: tag and attribute names are lower-cased, values
// double-quoted, and a br loses its solidus. A style keeps its declarations with names lower-cased
// and the blanks and final ";" removed. In the chat-line case the tab TextToHtml appends is
// dropped from the href but stays in the link text. Text keeps double quotes while <, > and & are
// escaped, and unclosed or misnested tags are closed and split.
TEST(HtmlSafe, SanitizerKeepsAllowedMarkup) {
    const Case cases[] = {
        {"plain text", "hello 客服", "hello 客服"},
        {"kept tags", "<b>b</b><i>i</i><u>u</u><span>s</span><p>p</p>a<br/>b",
         "<b>b</b><i>i</i><u>u</u><span>s</span><p>p</p>a<br>b"},
        {"font attributes", "<font color=\"red\" size=\"3\" face=\"宋体\">t</font>",
         "<font color=\"red\" size=\"3\" face=\"宋体\">t</font>"},
        {"http link", "<a href=\"http://x.y/p?q=1&amp;r=2\" target=\"_blank\">t</a>",
         "<a href=\"http://x.y/p?q=1&amp;r=2\" target=\"_blank\">t</a>"},
        {"https image upper case", "<IMG SRC=\"HTTPS://x.y/f.gif\">",
         "<img src=\"HTTPS://x.y/f.gif\">"},
        {"safe style",
         "<span style=\"font-size:12pt; COLOR: #FF0000 ;font-family:'Microsoft YaHei';"
         "font-weight:bold;font-style:italic;text-decoration:underline\">x</span>",
         "<span style=\"font-size:12pt;color:#FF0000;font-family:'Microsoft YaHei';"
         "font-weight:bold;font-style:italic;text-decoration:underline\">x</span>"},
        {"chat line from TextToHtml",
         "<span style='font-size:13px;'>see&nbsp;<a href='http://a.b/c\t' "
         "target='_blank'>http://a.b/c\t</a>&nbsp;now</span>",
         "<span style=\"font-size:13px\">see&nbsp;<a href=\"http://a.b/c\" "
         "target=\"_blank\">http://a.b/c\t</a>&nbsp;now</span>"},
        {"text is escaped", "a < b & c > d \"q\"", "a &lt; b &amp; c &gt; d \"q\""},
        {"escaped markup stays text", "&lt;script&gt;", "&lt;script&gt;"},
        {"unclosed tag is closed", "<b>unclosed", "<b>unclosed</b>"},
        {"misnested tags", "<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},
        {"implied paragraphs", "<p>a<p>b", "<p>a</p><p>b</p>"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(V::SanitizeChatHtml(c.in), c.out) << c.name;
}

// Script, iframe, object, embed, style, svg and math go with all they hold. Other tags such as
// div, table and h1 leave only their text. href and src survive only as absolute http or https
// addresses, judged after references and hidden blanks in them are decoded. id, name, class and
// title go. A style keeps only the allowed declarations and is removed when none is left.
TEST(HtmlSafe, SanitizerRemovesHostileMarkup) {
    const Case cases[] = {
        {"script with content", "<script>alert(1)</script>hi", "hi"},
        {"upper-case script", "<SCRIPT SRC=http://x/a.js></SCRIPT>hi", "hi"},
        {"event attribute", "<img src=\"http://a/b.gif\" onerror=\"alert(1)\">",
         "<img src=\"http://a/b.gif\">"},
        {"relative image", "<img src=x onerror=alert(1)>", "<img>"},
        {"javascript link", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"hidden javascript link", "<a href=\" jav&#x09;ascript:alert(1)\">x</a>", "<a>x</a>"},
        {"entity-coded scheme", "<a href=\"&#106;avascript:alert(1)\">x</a>", "<a>x</a>"},
        {"data image", "<img src=\"data:image/svg+xml;base64,PHN2Zz4=\">", "<img>"},
        {"relative and protocol-relative links",
         "<a href=\"/rel\">r</a><a href=\"//evil.example\">p</a>", "<a>r</a><a>p</a>"},
        {"quote inside an attribute", "<a href='http://x/\"onmouseover=\"alert(1)'>x</a>",
         "<a href=\"http://x/&quot;onmouseover=&quot;alert(1)\">x</a>"},
        {"id name class", "<b id=\"i\" name=\"n\" class=\"c\" title=\"t\">x</b>", "<b>x</b>"},
        {"href on span, src on a", "<span href=\"http://x\">s</span><a src=\"http://x\">a</a>",
         "<span>s</span><a>a</a>"},
        {"hostile styles",
         "<span style=\"color:red;background:url(http://x);width:expression(alert(1));"
         "font-family:javascript;color:\\72 ed;font-size:12px\">x</span>",
         "<span style=\"color:red;font-size:12px\">x</span>"},
        {"style left empty", "<span style=\"behavior:url(x.htc)\">x</span>", "<span>x</span>"},
        {"style with markup", "<span style=\"color:red}</style><script>\">x</span>",
         "<span>x</span>"},
        {"frames and objects",
         "<iframe src=\"http://x\">in</iframe><object><b>o</b></object><embed src=x>"
         "<style>b{}</style>t",
         "t"},
        {"svg and math",
         "<svg><script>alert(1)</script><a href=\"http://x\">s</a></svg>"
         "<math><mi>x</mi></math>t",
         "t"},
        {"comments", "<!-- c --><b>x</b><!--[if IE]><script>x</script><![endif]-->", "<b>x</b>"},
        {"other tags keep their text",
         "<div>a</div><table><tr><td>b</td></tr></table><h1>c</h1><form><input>d</form>", "abcd"},
        {"nested links are split", "<a href=\"http://x\"><a href=\"http://y\">t</a></a>",
         "<a href=\"http://x\"></a><a href=\"http://y\">t</a>"},
        {"broken tag name", "<scr<script>ipt>alert(1)</script>", "ipt&gt;alert(1)"},
        {"invalid utf-8", "a\xFF\xC3z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"nul bytes", std::string("a\0b", 3), "ab"},
        {"control characters",
         "a&#5;b\x01"
         "c&#13;d",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\nd"},
    };
    for (const auto& c : cases) {
        const std::string out = V::SanitizeChatHtml(c.in);
        EXPECT_EQ(out, c.out) << c.name;
        // Besides matching the exact output, no result may contain "<script" anywhere.
        EXPECT_EQ(out.find("<script"), std::string::npos) << c.name;
    }
}

// A line comes as the XML child markup of its message, where "<x/>" is an element without
// content: the rest of the line stays after it, never inside it (dropped with an iframe or a
// script, made a link by an anchor).
TEST(HtmlSafe, SelfClosedElementsAreClosedWhereTheyStand) {
    // A self-closed element ends where it stands: a dropped one takes nothing after it, and a kept
    // one is written with an empty body. br and img keep their usual form while hr goes. An
    // unquoted value that runs into the solidus keeps it, so that font is not self-closed and is
    // closed at the end instead.
    const Case cases[] = {
        {"frame", "a<iframe src=\"http://x/\"/>b", "ab"},
        {"frame as XML writes it", "a<iframe src=\"http://x/\" />b", "ab"},
        {"dropped elements",
         "<script/>1<style/>2<object data=\"x\"/>3<textarea/>4<title/>5<noscript/>6<svg/>7",
         "1234567"},
        {"other elements", "<div/>a<table/>b<foo bar=\"1\"/>c<td/>d", "abcd"},
        {"kept elements", "<b/>a<span style=\"color:red\"/>b<font color=\"red\" />c<p/>d",
         "<b></b>a<span style=\"color:red\"></span>b<font color=\"red\"></font>c<p></p>d"},
        {"link", "<a href=\"http://x/\"/>after", "<a href=\"http://x/\"></a>after"},
        {"inside a kept element", "<b>x<i/>y</b>z", "<b>x<i></i>y</b>z"},
        {"void elements stay as they are", "<br/>a<img src=\"http://x/1.gif\"/>b<hr/>c",
         "<br>a<img src=\"http://x/1.gif\">bc"},
        {"a value holding \"/>\"", "<span title=\"a/>b\">x</span>y<i title='/>'/>z",
         "<span>x</span>y<i></i>z"},
        {"an unquoted value takes the solidus", "<font color=red/>x",
         "<font color=\"red/\">x</font>"},
        {"solidus not before the end", "<b/ >x", "<b>x</b>"},
        {"inside a script or a comment it is text",
         "<script>var s = \"<b/>\";</script>x<!-- <iframe/> -->y", "xy"},
        {"upper case", "<IFRAME SRC=\"http://x/\"/>text", "text"},
        {"a tag cut off at the end", "a<iframe src=\"x\"/", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(V::SanitizeChatHtml(c.in), c.out) << c.name;
}

// The second pass must return the first pass's output unchanged. The inputs are shapes the parser
// rebuilds: blocks inside p, a or button, misnested formatting, a byte order mark, bare CR,
// references it replaces, self-closed tags and deep nesting. One input lies past the parser's
// limits and comes back as escaped text.
TEST(HtmlSafe, SanitizingTwiceChangesNothing) {
    const std::string inputs[] = {
        "<p><table><tr><td><p>x</p></td></tr></table></p>",
        "<p><button><p>x</p></button></p>",
        "<a href=\"http://x\"><div><a href=\"http://y\">t</a></div></a>",
        "<b><p>x</b>y</p>",
        "<font color=red><p>a<font size=2>b</p>c</font>",
        "<p><object><p>x</p></object></p>",
        "<p><marquee><p>x</p></marquee></p>",
        "<pre>\n\nx</pre><textarea>\ny</textarea>",
        "\xEF\xBB\xBF"
        "bom<br>",
        "a\r\nb\rc",
        "&amp;lt; &nbsp; &#0; &#x110000;",
        "&#5; \x05 &#13; &#xFDD0; <b title=\"&#1;\">x</b>",  // characters the parser replaces
        "<a href=\"http://x\">a<p>b</p>c</a>",
        "<b/>a<iframe/>b<a href=\"http://x\"/>c<p/>d",
        Repeat("<span>", 300) + "deep",
        Repeat("<b>", 50000),  // beyond the parser's limits: kept as text
    };
    for (const auto& in : inputs) {
        const std::string once = V::SanitizeChatHtml(in);
        // Only the first 80 bytes of an input are printed on failure, since the last two inputs
        // are thousands of bytes long.
        EXPECT_EQ(V::SanitizeChatHtml(once), once) << in.substr(0, 80);
    }
}

TEST(HtmlSafe, DeepAndHugeInputsStayBounded) {
    // Deep nesting loses the tags below the depth limit but keeps the text.
    const std::string deep = V::SanitizeChatHtml(Repeat("<span>", 5000) + "x");
    EXPECT_NE(deep.find('x'), std::string::npos);
    // The output may hold at most 4200 bytes, however many spans come in.
    EXPECT_LE(deep.size(), 300u * 14u);

    // Too many tags for the parser: the whole input is shown as text.
    const std::string many = V::SanitizeChatHtml(Repeat("<b>", 50000));
    // Refused input is escaped as a whole: its first 12 bytes are the start of
    // "&lt;b&gt;&lt;b&gt;", and no "<" remains anywhere.
    EXPECT_EQ(many.substr(0, 12), "&lt;b&gt;&lt");
    EXPECT_EQ(many.find('<'), std::string::npos);

    // A long ordinary transcript goes through whole.
    const std::string line = "<span style='font-size:13px;'>hello&nbsp;there</span><br>";
    const std::string transcript = Repeat(line, 1000);
    // The only change to each of the 1000 lines is the style attribute, which gets double quotes
    // and loses its final ";".
    EXPECT_EQ(V::SanitizeChatHtml(transcript),
              Repeat("<span style=\"font-size:13px\">hello&nbsp;there</span><br>", 1000));
}

// The quick reading of plain lines must give exactly what the parse gives, on lines built
// at random from the pieces chat text is made of, near misses of the simple tags and
// references included (those must fall back to the parse, never be read differently).
TEST(HtmlSafe, QuickReadingOfPlainLinesEqualsTheParse) {
    // clang-format off
    const std::vector<std::string> pieces = {
        "您好", "hello ", " ", "\t", "\n", "\r\n", "\r", "\f", std::string(1, '\0'), "\x05",
        "\x7F", "\xC2\x85", "\xC2\xA0", "\xEF\xBB\xBF", "\xEF\xB7\x90", "\xEF\xBF\xBE",
        "\xF0\x9F\x98\x80", "\xF3\xBF\xBF\xBF", "\xFF", "\xE4\xBD", "\xED\xA0\x80", ">", "'",
        "\"", "<br>", "<BR>", "<br/>", "<br />", "<br/ >", "</br>", "<b>", "</b>", "<i>", "</i>",
        "<U>", "</u>", "<b/>", "<p>", "</p>", "<span>", "<b title=x>", "<a href=x>", "<", "< b",
        "&", "& ", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;", "&amp", "&ampx",
        "&copy;", "&#39;", "&#x4F60;", "&#0;", "&#128;", "&#x110000;", "&#xD800;", "&#9;",
        "&#1234567;", "&#;", "&#x;", "<!-- c -->", "<script>x</script>",
        // tags with attributes, allowed and not, in the forms a browser accepts
        "<font color=\"#333\">", "</font>", "<font color=red size=3>", "<FONT face='宋体'>",
        "<font color=\"a\" color=\"b\">", "<font COLOR=\"&#35;333\">", "<font color=\"a&b\">",
        "<font color=\"a\"size=3>", "<font color=\"a\r\nb\">", "<font color>", "<font/>",
        "<span style=\"color:red;x:expression(1)\">", "</span>", "<b onclick=x>",
        "<a href=\"http://x/?a=1&amp;b=2\" target=_blank>", "<a href='javascript:alert(1)'>",
        "<a href=\" http://x\" title=\"t\">", "</a>", "<img src=\"http://x/1.gif\" onerror=\"x()\">",
        "<img src=http://x/>", "<img src=\"x\"/>", "</img>", "<font color=\"&nbsp;&quot;\">"};
    // clang-format on
    std::mt19937 random(12345);
    // The generator has a fixed seed, so the 40000 lines are the same on every run; quick counts
    // the lines the quick reader accepted.
    size_t quick = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string line;
        // Each line has 0 to 11 pieces, so empty lines are among them.
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) line += pieces[random() % pieces.size()];
        std::string fast;
        // A false return means the line needs the parse, and only accepted lines are compared.
        // ASSERT_EQ stops at the first difference and prints the line with its bytes escaped.
        if (!V::SanitizeSimpleChatHtml(line, fast)) continue;
        ++quick;
        ASSERT_EQ(fast, V::SanitizeChatHtmlParsed(line)) << testing::PrintToString(line);
    }
    // Most random lines hold some piece that needs the parse; enough of them are quick.
    EXPECT_GT(quick, 4000u);
}

// Each row states whether the quick reader accepts the line, and an accepted line must also match
// the parse. The refused rows are nested links, a stray & inside a value, misnesting, an unknown
// reference, paragraphs, a script and a lone "<".
TEST(HtmlSafe, WhichLinesTakeTheQuickReading) {
    struct Row {
        const char* name;
        std::string in;
        bool quick;
    };
    const Row rows[] = {
        {"text", "您好，请问还有货吗？", true},
        {"line breaks", "第一行\r\n第二行", true},
        {"simple tags and references", "<b>注意</b> price &lt; 100 &amp; <br/>ok", true},
        {"unclosed element", "<i>x", true},
        {"allowed and dropped attributes", "<font color=red onclick=\"x()\">x</font>", true},
        {"links and pictures",
         "<a href=\"http://shop.example.com/?a=1&amp;b=2\">商品</a><img src='javascript:x'>", true},
        {"self-closed kept elements", "<b/>粗<span style='color:red'/>x<a href=\"http://a\"/>",
         true},
        {"self-closed link inside a link", "<a href=\"http://a\">x<a/>y</a>", false},
        {"link inside a link", "<a href=\"http://a\"><a href=\"http://b\">x</a></a>", false},
        {"value with a stray ampersand", "<font face=\"a&b\">x</font>", false},
        {"misnested", "<b><i>x</b></i>", false},
        {"unknown reference", "&copy; 2024", false},
        {"paragraph", "<p>x</p>", false},
        {"script", "<script>alert(1)</script>", false},
        {"lone angle bracket", "a < b", false},
    };
    for (const auto& row : rows) {
        std::string out;
        EXPECT_EQ(V::SanitizeSimpleChatHtml(row.in, out), row.quick) << row.name;
        if (row.quick) {
            EXPECT_EQ(out, V::SanitizeChatHtmlParsed(row.in)) << row.name;
        }
    }
}
