/*
 * Checks the HTTP text helpers through tables of inputs and expected outputs. It covers the rule
 * that decides whether a reply is a whole signed 64-bit number, keeping only the low 32 bits of a
 * number, the text of a tick count, the layout of a form body, widening UTF-8 or GBK replies to
 * wide strings, and the order in which proxy authentication schemes are picked. Each row is
 * checked on its own and prints its input when it fails.
 */
#include <gtest/gtest.h>

#include "net/CurlHttpRequest.h"
#include "net/HttpText.h"

using namespace Kestrum::Net;

TEST(HttpText, NumericAnswerRule) {
    struct Row {
        const char* text;
        bool number;
        int64_t value;
    };
    // Leading spaces are allowed but a leading tab is not. Any trailing whitespace, an inner
    // blank, a bare sign or a hex prefix means the text is not a number. The values one past the
    // int64 range on either side are rejected, not clamped.
    const Row rows[] = {
        {"42", true, 42},
        {"  42", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"0", true, 0},
        {"4294967297", true, 4294967297LL},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"", false, 0},
        {"ok", false, 0},
        {"42\n", false, 0},
        {"42\r\n", false, 0},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"-", false, 0},
        {"\t42", false, 0},
        {"0x1F", false, 0},
    };
    for (const auto& row : rows) {
        int64_t value = 0;
        EXPECT_EQ(ParseNumericAnswer(row.text, value), row.number) << '"' << row.text << '"';
        // The parsed value is only compared for rows that are numbers; what ParseNumericAnswer
        // leaves in it on a rejected text is not asserted.
        if (row.number) {
            EXPECT_EQ(value, row.value) << row.text;
        }
    }
}

TEST(HttpText, Low32KeepsTheLowBitsAsASignedNumber) {
    EXPECT_EQ(Low32(4294967297LL), 1);  // 2^32 + 1
    // 4294967295 is 0xFFFFFFFF, whose low 32 bits read as a signed number are -1.
    EXPECT_EQ(Low32(4294967295LL), -1);
    EXPECT_EQ(Low32(-1), -1);
    EXPECT_EQ(Low32(42), 42);
}

TEST(HttpText, TickTextIsSigned32Bit) {
    EXPECT_EQ(TickToStr(0), "0");
    EXPECT_EQ(TickToStr(123456), "123456");
    // The tick is printed as a signed 32-bit value, so 0x80000000 wraps to INT32_MIN instead of
    // showing 2147483648.
    EXPECT_EQ(TickToStr(0x80000000u), "-2147483648");
    EXPECT_EQ(TickToStr(0xFFFFFFFFu), "-1");
}

TEST(HttpText, FormBodyLayout) {
    struct Row {
        FormFields fields;
        const char* body;
    };
    // Keys come out sorted. With two or more fields every pair ends in '&', and a single field has
    // none: {"b","2"},{"a","1"} gives "a=1&b=2&" while {"msgContent","x"} gives "msgContent=x".
    const Row rows[] = {
        {{{"msgContent", "x"}}, "msgContent=x"},
        {{{"b", "2"}, {"a", "1"}}, "a=1&b=2&"},
        {{}, ""},
        {{{"settings", "s"}, {"content", "c"}}, "content=c&settings=s&"},
        // Values go out as given: the callers encode.
        {{{"v", "a&b=c"}}, "v=a&b=c"},
        // The whole body loses blanks and control characters at both ends.
        {{{"msgContent", "x \r\n"}}, "msgContent=x"},
        {{{" k", "v"}}, "k=v"},
        // Byte-wise key order: upper case before lower case.
        {{{"a", "1"}, {"B", "2"}}, "B=2&a=1&"},
    };
    for (const auto& row : rows) EXPECT_EQ(BuildFormBody(row.fields), row.body);
}

TEST(HttpText, WidenedReplyReadsUtf8AndGbk) {
    EXPECT_EQ(WidenReply("ok"), L"ok");
    EXPECT_EQ(WidenReply("\xE4\xBD\xA0\xE5\xA5\xBD"), L"\u4F60\u597D");  // 你好 in UTF-8
    EXPECT_EQ(WidenReply("\xC4\xE3\xBA\xC3"), L"\u4F60\u597D");          // 你好 in GBK
}

TEST(HttpText, ProxyAuthenticationIsChosenNtlmThenBasicThenDigest) {
    using A = CurlHttpRequest::ProxyAuth;
    struct Row {
        const char* offers;
        A chosen;
    };
    // NTLM wins wherever it appears and in any letter case, Basic beats Digest, and Negotiate
    // alone or an empty offer gives None.
    const Row rows[] = {
        {"Negotiate NTLM", A::Ntlm},
        {"Digest realm=\"x\" Basic realm=\"x\" NTLM", A::Ntlm},
        {"Basic realm=\"p\"", A::Basic},
        {"Digest realm=\"p\", nonce=\"n\"", A::Digest},
        {"Digest realm=\"p\" Basic realm=\"p\"", A::Basic},
        {"ntlm", A::Ntlm},
        {"Negotiate", A::None},
        {"", A::None},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CurlHttpRequest::ChooseProxyAuth(row.offers), row.chosen) << row.offers;
}
