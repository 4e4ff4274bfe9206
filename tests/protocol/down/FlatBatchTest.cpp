// The fast batch reader: which texts it takes and which it leaves to the parser, that what it
// takes reads exactly like the parser's tree of the same text, the payloads it gives, and a
// batch walked either way delivering the same messages.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "DownTestSupport.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/DownBatchWalker.h"
#include "protocol/down/DownElement.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/WaitForAcceptInfo.h"
#include "protocol/down/XmlPayload.h"
#include "support/FlatBatchEquivalence.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;
using Kestrum::Test::CollectBatch;
using Kestrum::Test::DeliveredCodes;
using Kestrum::Test::FlatBatchDifference;

namespace {

// A batch whose one message holds `levels` elements nested in each other, itself included.
std::string Nested(int levels) {
    // Nested(3), for example, gives <r><m tp="813" tm="1"><b><b>x</b></b></m></r>: the message
    // plus two b levels make three, and the root is outside the count.
    // Nested(FlatBatch::kMaxDepth) is therefore the deepest text the reader still takes.
    std::string text = "<r><m tp=\"813\" tm=\"1\">";
    for (int i = 1; i < levels; ++i) text += "<b>";
    text += "x";
    for (int i = 1; i < levels; ++i) text += "</b>";
    return text + "</m></r>";
}

// The NUL is appended as a char because a const char* literal would end at it. The bytes after it
// are carried by the std::string's length, not by a terminator.
std::string WithNul(const char* before, const char* after) {
    std::string text = before;
    text += '\0';
    return text + after;
}

}  // namespace

// Each text goes to Read. A text it takes must read like the parser's tree, and walking it on the
// fast path must deliver the same codes, last message time and time stamps as a walk through the
// parser alone. A refused text is only checked for being refused.
TEST(FlatBatch, TakesTheServerFormAndLeavesEverythingElseToTheParser) {
    // The root cases follow one rule. Read refuses a root whose first tp and first tm both read as
    // numbers, references resolved, since the parser takes that as one bare message. A root with
    // only one of them, an empty or non-numeric value, or a number only in a later repeat is a
    // batch and is taken.
    const struct {
        // Labels the case in every failure message.
        const char* name;
        // A std::string, so texts built by Nested and WithNul, embedded NULs included, keep their
        // full length.
        std::string text;
        // Whether Read takes the text. Taken texts are UTF-8 or undeclared, use only the
        // predefined entities or lower-case numeric references to non-NUL Unicode scalar values,
        // and have ASCII names. They contain no comment, CDATA, processing instruction, document
        // type, byte-order mark, literal control character, or carriage return inside a value.
        bool accepted;
    } cases[] = {
        // The server's form; each must read like the parser's tree (checked below).
        {"bare root, self-closing message", R"(<r><m tp="813" tm="1" fid="v"/></r>)", true},
        {"UTF-8 declaration, CRLF between elements",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<msgs>\r\n"
         "<m tp=\"813\" tm=\"1\" fid=\"v\">hello</m>\r\n<m tp=\"801\" tm=\"2\" vid=\"a\"/>\r\n"
         "</msgs>\r\n",
         true},
        {"declaration without encoding", R"(<?xml version="1.0"?><r><m a="1"/></r>)", true},
        {"declaration in single quotes, encoding in lower case",
         "<?xml version='1.0' encoding='utf-8' ?>\n<r><m a='1'>t</m></r>", true},
        {"white space before the root", " \r\n\t<r><m/></r>", true},
        {"empty root, self-closing", "<r/>", true},
        {"empty root with white space", "<r>\r\n  </r>", true},
        {"nested markup",
         R"(<r><m tp="813">a<br/>b<font color="#333">c<b>d</b></font> e<i></i></m></r>)", true},
        {"markup with white space only between children",
         "<r><m>\r\n <b> </b>\r\n\t<br />\r\n</m></r>", true},
        {"five entities and numeric references in values and text",
         R"(<r><m v="&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x4e2D;&#x1F600;&#0000065;">)"
         R"(&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#20013;&#128512;</m></r>)",
         true},
        {"references in child elements",
         R"(<r><m>x<font face="a&amp;b&#9;c">&lt;&#1;&gt;</font>&#x1F600;</m></r>)", true},
        {"tab and line feed in values, literal and as references",
         "<r><m v=\"a\tb\nc&#9;d&#10;e\" w='\t'><b c=\"1\t2\n3\"/></m></r>", true},
        {"carriage return and control characters as references",
         R"(<r><m v="&#13;&#1;&#31;">a&#13;b&#1;c<b c="&#13;&#2;"/></m></r>)", true},
        {"white space only text with carriage returns", "<r><m>\r\n\t \r</m></r>", true},
        {"text of references to white space only", "<r><m>&#32;&#9;&#10;</m></r>", true},
        {"non-ASCII text and values",
         "<r><m vna=\"\xE5\xBC\xA0\xE4\xB8\x89\">\xE4\xBD\xA0\xE5\xA5\xBD<b>\xC3\xA9</b></m></r>",
         true},
        {"other quote inside a value", R"(<r><m a='x"y' b="p'q"><i c='"'/></m></r>)", true},
        {"white space inside tags", "<r ><m a = \"1\"\r\n\tb='2' ><b\nc =\t'3' /></m ></r\n>",
         true},
        {"repeated attribute name", R"(<r><m tp="813" a="1" a="2" tm="3"/></r>)", true},
        {"code and time repeated, empty, referenced or missing",
         R"(<r><m tm="1" tp="" tp="813" tm="2"/><m tp="8&#49;3" tm='&#50;'/><m a="tp"/></r>)",
         true},
        {"greater-than in text and values", R"(<r><m a="x>y">1 > 0<b c=">"/>]]></m></r>)", true},
        {"names with digits, '-', '.', ':' and '_'",
         R"(<r><m_1 x:y="1" a-b.c="2" _d="3"><f.g-h:i/></m_1></r>)", true},
        {"message named like the root", R"(<r><r a="1"><r/></r></r>)", true},
        {"empty message with end tag", R"(<r><m a="1"></m></r>)", true},
        {"nesting as deep as allowed, the message counted", Nested(FlatBatch::kMaxDepth), true},
        {"carriage returns inside text", "<r><m>a\r\nb\rc\r\r\n</m></r>", true},
        {"carriage return inside text of a child", "<r><m><b>a\rb</b>\r\nc</m></r>", true},
        {"root with attributes of its own, a time stamp among them",
         R"(<r tm="1" ver="2"><m tp="813" tm="2"/></r>)", true},
        {"root with a type alone", R"(<r tp="1"><m tp="813" tm="2"/></r>)", true},
        {"root named like its messages with a time stamp alone",
         R"(<m tm="9"><m tp="813" tm="1"/><m tp="813" tm="2"/></m>)", true},
        {"root with a type and a time stamp that are no numbers",
         R"(<r tp="x" tm="1"><m tp="813" tm="2"/></r>)", true},
        {"root with an empty time stamp", R"(<r tp="813" tm=""><m tp="813" tm="2"/></r>)", true},
        {"root whose first time stamp is no number, a later one is",
         R"(<r tp="813" tm="x" tm="1"><m tp="813" tm="2"/></r>)", true},

        // Forms left to the parser.
        {"empty text", "", false},
        {"comment inside a message", R"(<r><m>a<!--c-->b</m></r>)", false},
        {"comment between messages", R"(<r><m/><!--c--><m/></r>)", false},
        {"comment before the root", R"(<!--c--><r><m/></r>)", false},
        {"CDATA section", R"(<r><m><![CDATA[<x>]]></m></r>)", false},
        {"processing instruction after the declaration",
         R"(<?xml version="1.0"?><?pi x?><r><m/></r>)", false},
        {"processing instruction inside a message", R"(<r><m><?pi x?></m></r>)", false},
        {"document type", R"(<!DOCTYPE r><r><m/></r>)", false},
        {"GBK declaration", R"(<?xml version="1.0" encoding="GBK"?><r><m/></r>)", false},
        {"Latin-1 declaration", R"(<?xml version="1.0" encoding="ISO-8859-1"?><r><m/></r>)", false},
        {"byte-order mark", "\xEF\xBB\xBF<r><m/></r>", false},
        {"text at root level", R"(<r><m/>x<m/></r>)", false},
        {"reference at root level", R"(<r>&amp;<m/></r>)", false},
        {"carriage return inside a value", "<r><m a=\"x\ry\"/></r>", false},
        {"control character in text", "<r><m>a\x01</m></r>", false},
        {"control character in a value", "<r><m a=\"\x1F\"/></r>", false},
        {"HTML entity in text", R"(<r><m>a&nbsp;b</m></r>)", false},
        {"HTML entity in a value", R"(<r><m a="&eacute;"/></r>)", false},
        {"stray ampersand", R"(<r><m>a & b</m></r>)", false},
        {"reference without semicolon", R"(<r><m>&#65</m></r>)", false},
        {"reference to NUL", R"(<r><m>&#0;</m></r>)", false},
        {"hexadecimal reference with upper-case X", R"(<r><m>&#X41;</m></r>)", false},
        {"reference to a surrogate, hexadecimal", R"(<r><m>&#xD800;</m></r>)", false},
        {"reference to a surrogate, decimal", R"(<r><m a="&#57343;"/></r>)", false},
        {"reference beyond Unicode", R"(<r><m>&#x110000;</m></r>)", false},
        {"mismatched end tag", R"(<r><m><b></i></m></r>)", false},
        {"end tag longer than the start tag", R"(<r><m></mm></r>)", false},
        {"unclosed message", R"(<r><m>a</r>)", false},
        {"unclosed root", R"(<r><m/>)", false},
        {"no blank between attributes", R"(<r><m a="1"b="2"/></r>)", false},
        {"unquoted value", R"(<r><m a=1/></r>)", false},
        {"attribute without value", R"(<r><m a/></r>)", false},
        {"less-than in a value", R"(<r><m a="<"/></r>)", false},
        {"non-ASCII element name", "<r><\xC3\xA9 a=\"1\"/></r>", false},
        {"non-ASCII attribute name", "<r><m \xC3\xA9=\"1\"/></r>", false},
        {"non-ASCII child name", "<r><m><\xC3\xA9/></m></r>", false},
        {"NUL inside text", WithNul("<r><m>a", "b</m></r>"), false},
        {"NUL inside a value", WithNul("<r><m a=\"", "\"/></r>"), false},
        {"NUL between messages", WithNul("<r><m/>", "<m/></r>"), false},
        {"NUL after the root", WithNul("<r/>", ""), false},
        // The parser ends the declaration at the NUL and fails.
        {"NUL inside the declaration", WithNul("<?xml ", "?><r/>"), false},
        {"trailing text", R"(<r><m/></r>x)", false},
        {"second root", R"(<r/><r/>)", false},
        {"root with a type and a time stamp (one bare message)",
         R"(<m tp="813" tm="1" fid="v">t</m>)", false},
        {"root whose type and time stamp are numbers once their references are resolved",
         R"(<m tp="8&#49;3" tm="&#x31;" fid="v">t</m>)", false},
        {"root whose first time stamp is a number, a later one not",
         R"(<m tp="813" tm="1" tm="x" fid="v">t</m>)", false},
        {"comment after the root", R"(<r/><!--c-->)", false},
        {"nesting one level deeper than allowed", Nested(FlatBatch::kMaxDepth + 1), false},
        {"nesting far deeper than allowed", Nested(100000), false},
    };
    // One reader for all, as the walk keeps one per thread: nothing of a batch read before
    // may show in the next one.
    FlatBatch reader;
    for (const auto& c : cases) {
        // Only taken texts go on to the comparisons; for a refused one this expectation is the
        // whole check.
        const bool accepted = reader.Read(c.text);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (!accepted) continue;
        // FlatBatchDifference is engaged when the fast reading differs from the parser's tree of
        // the same text, and then carries a description.
        if (const auto difference = FlatBatchDifference(reader, c.text))
            ADD_FAILURE() << c.name << ": " << *difference;
        // The walk through the parser reads it as the same batch (not as one bare message).
        DownBatchCollector fast;
        DownBatchCollector parsed;
        // Walk takes the text by non-const reference, so each walk gets its own copy, refreshed
        // from c.text before the second. Both walks thus read the same bytes, whatever the first
        // did to them.
        std::string text = c.text;
        // The two walks differ only in the reader they may use, so any mismatch below comes from
        // the fast path.
        DownBatchWalker::Walk(text, fast, DownBatchWalker::Reader::kFastWhenPossible);
        text = c.text;
        DownBatchWalker::Walk(text, parsed, DownBatchWalker::Reader::kParserOnly);
        EXPECT_EQ(DeliveredCodes(fast), DeliveredCodes(parsed)) << c.name;
        EXPECT_EQ(fast.lastMsgTime, parsed.lastMsgTime) << c.name;
        EXPECT_EQ(fast.timeStamps, parsed.timeStamps) << c.name;
    }
}

// Elements lists every child of the root in order, including x, which is no message. source holds
// the element's raw bytes with references undecoded, and kind separates content with child
// elements, text only, and nothing.
TEST(FlatBatch, ReadsTheElementsOfTheBatch) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n"
        "<m tp=\"813\" tm=\"1\" fid=\"v&amp;1\">a<br/>b</m>\r\n"
        "<x/>\r\n<m tp=\"801\" vna=\"a\tb&#9;c\">text</m>\r\n</r>";
    FlatBatch reader;
    ASSERT_TRUE(reader.Read(text));
    const auto elements = reader.Elements();
    ASSERT_EQ(elements.size(), 3u);

    // Each attribute is formatted as name=value after decoding, so &amp; in fid shows as & below.
    const auto attributes = [&](const FlatElement& e) {
        std::vector<std::string> out;
        for (const FlatAttribute& a : reader.Attributes(e))
            out.push_back(std::string(a.name) + "=" + std::string(a.value));
        return out;
    };
    EXPECT_EQ(elements[0].name, "m");
    EXPECT_EQ(attributes(elements[0]), (std::vector<std::string>{"tp=813", "tm=1", "fid=v&1"}));
    EXPECT_EQ(elements[0].source, "<m tp=\"813\" tm=\"1\" fid=\"v&amp;1\">a<br/>b</m>");
    EXPECT_EQ(elements[0].kind, FlatElement::Content::kMarkup);
    EXPECT_EQ(elements[1].name, "x");
    EXPECT_TRUE(attributes(elements[1]).empty());
    EXPECT_EQ(elements[1].kind, FlatElement::Content::kNone);
    // In a\tb&#9;c the literal tab becomes a blank while the referenced tab stays a tab, giving a,
    // blank, b, tab, c.
    EXPECT_EQ(attributes(elements[2]), (std::vector<std::string>{"tp=801", "vna=a b\tc"}));
    EXPECT_EQ(elements[2].kind, FlatElement::Content::kText);
    // The whole text, declaration and CR LF between elements included, also reads like the
    // parser's tree.
    EXPECT_FALSE(FlatBatchDifference(reader, text).has_value());

    // The same reader on the next batch, with more and longer values to decode: each value
    // is its own, with nothing left of the batch before.
    const std::string next =
        "<r><m a=\"x&amp;y&amp;z and some more text\" b=\"&lt;\" c=\"1&#9;2\" d=\"e\tf\"/></r>";
    ASSERT_TRUE(reader.Read(next));
    EXPECT_EQ(attributes(reader.Elements()[0]),
              (std::vector<std::string>{"a=x&y&z and some more text", "b=<", "c=1\t2", "d=e f"}));
}

TEST(FlatBatch, PayloadsAreWhatTheTreeSerialisesTo) {
    // Each row wraps content in one message and gives what the parser's tree serialises to.
    // White-space-only text is dropped, CR LF and a lone CR become LF, &#13; becomes a literal CR,
    // and other control characters become two-digit references. Text escapes '&' and '>', with
    // quotes bare. Attributes get double quotes, '"' escaped, '>' bare, and single blanks; a
    // literal tab or LF becomes a blank, while &#10; stays a reference.
    const struct {
        const char* content;  // of a message element
        // All child nodes of the message, serialised in order.
        const char* childXml;
        // Only the first child node, text or element: for a<b></b>c it is a.
        const char* firstChildXml;  // nullptr: throws
        // The decoded text: &lt;b&gt; gives <b>; any child element makes it throw.
        const char* elementText;    // nullptr: throws
    } cases[] = {
        {"a&#38;b<br/>&quot;x&gt;", "a&amp;b<br/>\"x&gt;", "a&amp;b", nullptr},
        {"&lt;b&gt; &apos;&#x4e2d;&#20013;", "&lt;b&gt; '\xE4\xB8\xAD\xE4\xB8\xAD",
         "&lt;b&gt; '\xE4\xB8\xAD\xE4\xB8\xAD", "<b> '\xE4\xB8\xAD\xE4\xB8\xAD"},
        {"a&#1;b&#13;c\td\ne", "a&#01;b\rc\td\ne", "a&#01;b\rc\td\ne", "a\001b\rc\td\ne"},
        {"", "", nullptr, ""},
        {" \r\n ", "", nullptr, ""},
        {"a\r\nb\rc&amp;\r", "a\nb\nc&amp;\n", "a\nb\nc&amp;\n", "a\nb\nc&\n"},
        {"<b>a\r\nb</b>\r\n", "<b>a\nb</b>", "<b>a\nb</b>", nullptr},
        {" <font color='#333'>x</font> y", "<font color=\"#333\">x</font> y",
         "<font color=\"#333\">x</font>", nullptr},
        {"<b></b><i> </i>", "<b/><i/>", "<b/>", nullptr},
        // Content the serialiser writes back as it was sent, and near misses of it, each of
        // which it writes differently.
        {"a&amp;b&lt;c&gt;d\"e'f\tg\nh", "a&amp;b&lt;c&gt;d\"e'f\tg\nh",
         "a&amp;b&lt;c&gt;d\"e'f\tg\nh", "a&b<c>d\"e'f\tg\nh"},
        {"x<font color=\"#333\" face=\"&quot;&lt;&amp;'>\">y<br/></font>z",
         "x<font color=\"#333\" face=\"&quot;&lt;&amp;'>\">y<br/></font>z", "x", nullptr},
        {"a&apos;b&quot;c", "a'b\"c", "a'b\"c", "a'b\"c"},
        // Character references of the same length as "&amp;" and "&quot;".
        {"a&#38;b", "a&amp;b", "a&amp;b", "a&b"},
        {"<b>&#38;</b>", "<b>&amp;</b>", "<b>&amp;</b>", nullptr},
        {"<b x=\"&#x22;&#38;\"/>", "<b x=\"&quot;&amp;\"/>", "<b x=\"&quot;&amp;\"/>", nullptr},
        {"a>b", "a&gt;b", "a&gt;b", "a>b"},
        {"<b>a>b</b>", "<b>a&gt;b</b>", "<b>a&gt;b</b>", nullptr},
        {"<b>a&#60;b</b>", "<b>a&lt;b</b>", "<b>a&lt;b</b>", nullptr},
        {"a<b></b>c", "a<b/>c", "a", nullptr},
        // The first child alone: the whole content only when it is the one child node.
        {"<b x=\"1\">2<i/></b>", "<b x=\"1\">2<i/></b>", "<b x=\"1\">2<i/></b>", nullptr},
        {"<b>1</b><i>2</i>", "<b>1</b><i>2</i>", "<b>1</b>", nullptr},
        {"<b>1</b>z", "<b>1</b>z", "<b>1</b>", nullptr},
        {"<br/>\n<br/>", "<br/><br/>", "<br/>", nullptr},
        {"<b  x=\"1\"/>", "<b x=\"1\"/>", "<b x=\"1\"/>", nullptr},
        {"<b\tx=\"1\"/>", "<b x=\"1\"/>", "<b x=\"1\"/>", nullptr},
        {"<b x = \"1\"/>", "<b x=\"1\"/>", "<b x=\"1\"/>", nullptr},
        {"<b x='1'/>", "<b x=\"1\"/>", "<b x=\"1\"/>", nullptr},
        {"<b x=\"1\" />", "<b x=\"1\"/>", "<b x=\"1\"/>", nullptr},
        {"<b x=\"1\" >2</b>", "<b x=\"1\">2</b>", "<b x=\"1\">2</b>", nullptr},
        {"<b>1</b >", "<b>1</b>", "<b>1</b>", nullptr},
        {"<b x=\"&gt;\"/>", "<b x=\">\"/>", "<b x=\">\"/>", nullptr},
        {"<b x=\"&apos;\"/>", "<b x=\"'\"/>", "<b x=\"'\"/>", nullptr},
        {"<b x=\"a\tb\nc\"/>", "<b x=\"a b c\"/>", "<b x=\"a b c\"/>", nullptr},
        {"<b x=\"&#10;\"/>", "<b x=\"&#10;\"/>", "<b x=\"&#10;\"/>", nullptr},
        {"<f a='1&quot;2&#9;3\t4&lt;5&gt;6&apos;7' b = \"&#1;\"/>",
         "<f a=\"1&quot;2&#09;3 4&lt;5>6'7\" b=\"&#01;\"/>",
         "<f a=\"1&quot;2&#09;3 4&lt;5>6'7\" b=\"&#01;\"/>", nullptr},
    };
    for (const auto& c : cases) {
        // Fixed tp and tm keep every text in the server's form, so Read must take it and the
        // payloads come from the flat element.
        const std::string text = std::string("<r><m tp=\"813\" tm=\"1\">") + c.content + "</m></r>";
        FlatBatch reader;
        ASSERT_TRUE(reader.Read(text)) << c.content;
        ASSERT_EQ(reader.Elements().size(), 1u);
        const FlatElement& element = reader.Elements()[0];
        // DownElement wraps the flat element with its decoded attributes, which is what XmlPayload
        // reads here in place of a parser node.
        const DownElement flat(element, reader.Attributes(element));
        EXPECT_EQ(XmlPayload::ChildXml(flat), c.childXml) << c.content;
        if (c.firstChildXml)
            EXPECT_EQ(XmlPayload::FirstChildXml(flat), c.firstChildXml) << c.content;
        else
            EXPECT_THROW(XmlPayload::FirstChildXml(flat), DownParseError) << c.content;
        if (c.elementText)
            EXPECT_EQ(XmlPayload::ElementText(flat), c.elementText) << c.content;
        else
            EXPECT_THROW(XmlPayload::ElementText(flat), DownParseError) << c.content;
        // Each payload row must also read like the parser's tree.
        if (const auto difference = FlatBatchDifference(reader, text))
            ADD_FAILURE() << c.content << ": " << *difference;
    }
}

// Literal tab and LF become blanks, &#9; and &#10; decode to tab and LF, and &#x20; gives a blank.
// So a&#9;b, tab, c&#10;d, LF, e&amp;&#x20; reads a, tab, b, blank, c, LF, d, blank, e, &, blank.
TEST(FlatBatch, AttributeValuesTurnLiteralTabsAndLineFeedsIntoBlanks) {
    const std::string text = "<r><m v=\"a&#9;b\tc&#10;d\ne&amp;&#x20;\" w=\"plain\"/></r>";
    FlatBatch reader;
    ASSERT_TRUE(reader.Read(text));
    const FlatElement& element = reader.Elements()[0];
    const DownElement flat(element, reader.Attributes(element));
    AttributeReader attributes(flat, "FlatBatchTest");
    EXPECT_EQ(attributes.Raw("v"), "a\tb c\nd e& ");
    EXPECT_EQ(attributes.Raw("w"), "plain");
    // A missing attribute reads as an empty string, not as an error.
    EXPECT_EQ(attributes.Raw("missing"), "");
    EXPECT_FALSE(FlatBatchDifference(reader, text).has_value());
}

namespace {

// std::tie binds references to the fields, so two messages compare field by field with ==, and
// gtest prints both tuples when they differ.
auto Fields(const WaitForAcceptInfo& m) {
    return std::tie(m.vid, m.vtp, m.vna, m.etm, m.wtm, m.ip, m.cou, m.pvc, m.ct, m.lan, m.ckid,
                    m.tms);
}

// The same for one ChaterInfo item, with make_tuple copying each field into the tuple.
auto Fields(const ChaterInfo& c) {
    return std::make_tuple(c.tm, c.vid, c.channelType, c.versionCode, c.vtp, c.vna, c.oid, c.stm,
                           c.ip, c.cou, c.pvc, c.ct, c.lan, c.key, c.enterUrl, c.ser, c.ref,
                           c.alias, c.page, c.shopid, c.cn, c.ckid, c.lna, c.tms, c.mid, c.q,
                           c.poid);
}

// The same batch in the server's form and with what sends it to the parser instead.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// The first 813 carries markup and references, the first 802 a literal tab in vna, and the 801 raw
// UTF-8 next to a reference in vna. The 801 ends in '$', where its start tag closes.
constexpr const char* kBody =
    "<msgs>\r\n"
    "<m tp=\"813\" tm=\"11\" fid=\"v&amp;1\">Tea &amp; cake<br/><font color=\"#333\">"
    "&#20013;&quot;x&gt;</font> &#x1F600;</m>\r\n"
    "<m tp=\"802\" tm=\"12\" vid=\"v2\" channelType=\"web\" vtp=\"2\" vna=\"Li\tLei\" "
    "stm=\"1700000001234\" enterUrl=\"http://shop/x?a=1&amp;b=2\" tms=\"7\" poid=\"op2,op3\"/>\r\n"
    "<m tp=\"801\" tm=\"13\" vid=\"v1\" vtp=\"x\" vna=\"\xE5\xBC\xA0&#x4e09;\" "
    "etm=\"1700000000000\" "
    "wtm=\"1700000000500\" ip=\"1.2.3.4\" cou=\"&lt;cn&gt;\" ckid=\"ck1\"$\r\n"
    "<m tp=\"802\" tm=\"14\" vid=\"v3\" stm=\"5\" vtp=\"1\" tms=\"1\" q=\"&apos;q&apos;\"/>\r\n"
    "<m tp=\"813\" tm=\"15\" fid=\"v1\"/>\r\n"
    "</msgs>\r\n";

// `end801` closes the start tag of the 801 element, which reads no content.
std::string Batch(const char* before, const char* end801 = "/>") {
    // kBody holds exactly one '$', so find always hits and replace swaps that one character for
    // end801.
    std::string body(kBody);
    body.replace(body.find('$'), 1, end801);
    return std::string(kHead) + before + body;
}

}  // namespace

TEST(FlatBatch, WalkGivesTheSameMessagesAsThroughTheParser) {
    // With the default end801 the batch is in the server's form, and the expectations below fix
    // what the fast path delivers.
    const std::string fast = Batch("");
    ASSERT_TRUE(FlatBatch().Read(fast)) << "the batch must take the fast path";
    auto expected = CollectBatch(fast);
    ASSERT_FALSE(expected->error);
    // Delivery is not in document order. The 801 comes first, the two 802 elements arrive as one
    // ChaterInfoGroup at index 1, and the two 813 messages follow at indices 2 and 3 in their own
    // order.
    ASSERT_EQ(DeliveredCodes(*expected), (std::vector<int32_t>{801, 802, 813, 813}));
    // Message text keeps &amp; and &gt; escaped and writes &quot; as a bare quote, while numeric
    // references come out as UTF-8 characters.
    EXPECT_EQ(As<ChaterToOperatorMsg>(*expected, 2).text,
              "Tea &amp; cake<br/><font color=\"#333\">\xE4\xB8\xAD\"x&gt;</font> "
              "\xF0\x9F\x98\x80");
    EXPECT_EQ(As<WaitForAcceptInfo>(*expected, 0).vna, "\xE5\xBC\xA0\xE4\xB8\x89");
    // The literal tab in vna reads as a blank.
    EXPECT_EQ(As<ChaterInfoGroup>(*expected, 1).items.at(0).vna, "Li Lei");

    // Each variant differs only by a comment, which sends it to the parser. In the 801 the comment
    // sits in content that message does not read, so every delivered field must still match.
    const struct {
        const char* name;
        std::string text;
    } parsed[] = {
        {"comment before the root", Batch("<!--c-->\r\n")},
        {"comment inside a message that reads no content", Batch("", "><!--c--></m>")},
    };
    for (const auto& p : parsed) {
        // Read must refuse it, so CollectBatch goes through the parser, and each comparison sets
        // that result against the fast path's.
        ASSERT_FALSE(FlatBatch().Read(p.text)) << p.name << ": must take the parser's path";
        auto batch = CollectBatch(p.text);
        ASSERT_FALSE(batch->error) << p.name;
        ASSERT_EQ(DeliveredCodes(*batch), DeliveredCodes(*expected)) << p.name;
        EXPECT_EQ(batch->lastMsgTime, expected->lastMsgTime) << p.name;
        EXPECT_EQ(batch->checkedCodes, expected->checkedCodes) << p.name;
        // Indexing both item lists by batch->items.size() relies on the equal code lists asserted
        // above, which give both batches the same length.
        for (size_t i = 0; i < batch->items.size(); ++i) {
            EXPECT_EQ(batch->items[i].message->GetTm(), expected->items[i].message->GetTm());
            EXPECT_EQ(batch->items[i].message->GetServerUrl(),
                      expected->items[i].message->GetServerUrl());
        }
        EXPECT_EQ(Fields(As<WaitForAcceptInfo>(*batch, 0)),
                  Fields(As<WaitForAcceptInfo>(*expected, 0)))
            << p.name;
        const auto& items = As<ChaterInfoGroup>(*batch, 1).items;
        const auto& expectedItems = As<ChaterInfoGroup>(*expected, 1).items;
        ASSERT_EQ(items.size(), 2u) << p.name;
        ASSERT_EQ(expectedItems.size(), 2u) << p.name;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(Fields(items[i]), Fields(expectedItems[i])) << p.name << " item " << i;
        // Indices 2 and 3 are the two 813 messages: one with markup text, one empty.
        for (size_t i : {2u, 3u}) {
            EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, i).fid,
                      As<ChaterToOperatorMsg>(*expected, i).fid)
                << p.name;
            EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, i).text,
                      As<ChaterToOperatorMsg>(*expected, i).text)
                << p.name;
        }
    }
}
