/*
 * Checks the text escaping and decoding functions against fixed tables. Each test feeds inputs to
 * one or two functions and compares the exact output, streaming the input into the failure
 * message. The tables pin down which characters each encoder keeps, how blanks are written and how
 * XML entities are formed. They also show that HttpDecodeUtf8 throws DecodeError on a malformed
 * escape and turns invalid UTF-8 into '?'. The last test ties the encoders and the decoder
 * together with a round trip.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/TextEscape.h"

namespace V = Kestrum::Velquin;

namespace {

// Input and expected output as string literals; nothing is owned.
struct Case {
    const char* in;
    const char* out;
};

}  // namespace

TEST(TextEscape, EveryFunctionMapsEmptyToEmpty) {
    EXPECT_EQ(V::ToUtf8(""), "");
    EXPECT_EQ(V::PercentEscape(""), "");
    EXPECT_EQ(V::UrlEncodeUtf8(""), "");
    EXPECT_EQ(V::HttpEncodeUtf8(""), "");
    EXPECT_EQ(V::FormEncode(""), "");
    EXPECT_EQ(V::FormEncodeGbk(""), "");
    EXPECT_EQ(V::XmlEscape(""), "");
    EXPECT_EQ(V::XmlAttrEscape(""), "");
    EXPECT_EQ(V::HttpDecodeUtf8(""), "");
}

TEST(TextEscape, ToUtf8KeepsUtf8Text) {
    EXPECT_EQ(V::ToUtf8("中文 abc"), "中文 abc");
}

TEST(TextEscape, UrlEncodeUtf8) {
    const Case cases[] = {
        {"中", "%E4%B8%AD"},
        {"a b", "a%20b"},
        {"a&b=c", "a%26b%3Dc"},
        {"a@b/c?d", "a@b/c?d"},
        {"50%41", "50%2541"},  // escaped text is escaped again
        {"#%&*+<=>[]", "%23%25%26%2A%2B%3C%3D%3E%5B%5D"},
        {"\t\r\n\x01", "%09%0D%0A%01"},
        {"!$'(),-./:;?@\\^_{|}~\"`", "!$'(),-./:;?@\\^_{|}~\"`"},
        {"\x7F", "%7F"},
        {"\x80\xFF", "%80%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(V::UrlEncodeUtf8(c.in), c.out) << c.in;
}

TEST(TextEscape, PercentEscapeHandlesEveryByteValue) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // 172 bytes are escaped, and each grows from one character to three, so the output is 256 + 2
    // × 172 = 600 characters.
    const std::string out = V::PercentEscape(all);
    // 33 control/blank bytes, DEL, 128 high bytes and the ten listed characters are
    // escaped.
    EXPECT_EQ(out.size(), 256u + 2u * (33u + 1u + 128u + 10u));
    // Only '%', hex digits, letters and the punctuation UrlEncodeUtf8 keeps may appear. A to F
    // stand once with the hex digits, so the letter list starts at G.
    EXPECT_EQ(out.find_first_not_of("%0123456789ABCDEF!$'(),-./:;?@\\^_{|}~\"`"
                                    "abcdefghijklmnopqrstuvwxyzGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos);
}

// Unlike UrlEncodeUtf8, a blank becomes '+', and '@', '(' and '~' are escaped while ')' is kept.
TEST(TextEscape, HttpEncodeUtf8) {
    const Case cases[] = {
        {"a b", "a+b"},           {"x@y(z)", "x%40y%28z)"},     {"a~b", "a%7Eb"},
        {"!$')*-._", "!$')*-._"}, {"p&w=1+2", "p%26w%3D1%2B2"}, {"中", "%E4%B8%AD"},
    };
    for (const auto& c : cases) EXPECT_EQ(V::HttpEncodeUtf8(c.in), c.out) << c.in;
}

TEST(TextEscape, FormEncodeKeepsParenthesisAndAt) {
    EXPECT_EQ(V::FormEncode("x@y(z) ~"), "x@y(z)+%7E");
    // The GBK variant writes the code page's bytes: 中 is D6 D0 there.
    EXPECT_EQ(V::FormEncodeGbk("op 中"), "op+%D6%D0");
    EXPECT_EQ(V::FormEncodeGbk("op1@a.b"), "op1@a.b");
}

TEST(TextEscape, XmlEscapes) {
    EXPECT_EQ(V::XmlEscape("&amp;"), "&amp;amp;");
    EXPECT_EQ(V::XmlEscape("<a href=\"x\" title='y'>"), "&lt;a href=\"x\" title='y'&gt;");
    EXPECT_EQ(V::XmlAttrEscape("<a href=\"x\" title='y'>&"),
              "&lt;a href=&quot;x&quot; title=&apos;y&apos;&gt;&amp;");
    // Multi-byte characters pass through whole.
    EXPECT_EQ(V::XmlEscape("中<文"), "中&lt;文");
    EXPECT_EQ(V::XmlAttrEscape("中\"文"), "中&quot;文");
}

TEST(TextEscape, HttpDecodeUtf8) {
    const Case cases[] = {
        {"a+b%20c%e4%b8%ad", "a b c中"},
        {"%E4%B8%AD", "中"},
        {"100%%", "100%"},
        {"%%41", "%41"},
        {"plain", "plain"},
        {"%41%62", "Ab"},
        // Invalid UTF-8 becomes "?" rather than passing through.
        {"%FF", "?"},
        {"a%C3b", "a?b"},
        {"%E4%B8", "?"},
        {"%C0%80", "??"},      // overlong form
        {"%ED%A0%80", "???"},  // surrogate
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(V::HttpDecodeUtf8(c.in), c.out) << c.in;
}

TEST(TextEscape, HttpDecodeUtf8RejectsBadEscapes) {
    // A '%' must begin either two hex digits or a "%%" pair; a cut-off or non-hex escape throws
    // instead of passing through.
    for (const char* bad : {"100%", "%4", "a%4", "%G1", "%1G", "% 1", "%"}) {
        EXPECT_THROW(V::HttpDecodeUtf8(bad), V::DecodeError) << bad;
    }
}

TEST(TextEscape, EncodeDecodeRoundTrip) {
    const std::string text = "客服 said: a&b=c?d#e+f 100% (ok) @home";
    EXPECT_EQ(V::HttpDecodeUtf8(V::UrlEncodeUtf8(text)).size(),
              text.size());  // "+" survives as %2B, blanks as %20
    EXPECT_EQ(V::HttpDecodeUtf8(V::UrlEncodeUtf8(text)), text);
    // HttpEncodeUtf8 writes blanks as '+' and a literal '+' as %2B, which the decoder tells apart,
    // so the text comes back whole.
    EXPECT_EQ(V::HttpDecodeUtf8(V::HttpEncodeUtf8(text)), text);
}
