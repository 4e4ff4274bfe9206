#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "session/ReplyRules.h"
#include "session/TypingPreview.h"
#include "util/ShownName.h"

using namespace Kestrum::Velquin;

TEST(ReplyRules, TheChecksRefuseInTheirOrderWithTheirMessages) {
    ServerSettings settings;
    settings.maxMsgLength = 5;
    settings.sensitiveWordsOn = true;
    settings.sensitiveWords = "坏词#span#";
    settings.allowedUrls = "http://www.good.com,https://shop.example.cn/path";
    struct Case {
        const char* name;
        std::string plain;
        ReplyRefusal want;
        std::string word;
    };
    const Case cases[] = {
        {"one below the limit", "abcd", ReplyRefusal::None, ""},
        {"at the limit", "abcde", ReplyRefusal::TooLong, ""},
        {"limit counts characters, not bytes", "你好你好", ReplyRefusal::None, ""},
        {"a character outside the basic plane counts two", "ab\xF0\x9F\x98\x80x",
         ReplyRefusal::TooLong, ""},
        {"second word named", "a坏词", ReplyRefusal::SensitiveWord, "坏词"},
        {"words in the plain text only", "spa", ReplyRefusal::None, ""},
    };
    for (const Case& t : cases) {
        const ReplyVerdict v = CheckReply(t.plain, settings);
        EXPECT_EQ(v.refusal, t.want) << t.name;
        EXPECT_EQ(v.word, t.word) << t.name;
    }
    EXPECT_EQ(ReplyVerdict{ReplyRefusal::TooLong}.Message(),
              "您输入的内容超过了长度限制。\n\n请缩减输入的内容或将当前内容分多次发送。");
    EXPECT_EQ((ReplyVerdict{ReplyRefusal::SensitiveWord, "坏词"}.Message()),
              "尊敬的客服，您输入的内容中包含有敏感词汇 (坏词) 请您删除后发送");
    EXPECT_EQ(ReplyVerdict{ReplyRefusal::IllegalLink}.Message(),
              "尊敬的客服,您输入的内容中包含有非法的链接,请您删除后发送");
    settings.maxMsgLength = 1400;
    settings.sensitiveWordsOn = false;
    EXPECT_TRUE(CheckReply("a坏词", settings).ok()) << "the word check is off";
    EXPECT_EQ(CheckReply("see evil.com", settings).refusal, ReplyRefusal::IllegalLink);
    EXPECT_TRUE(CheckReply("see www.good.com", settings).ok());
}

TEST(ReplyRules, EveryAddressMustNameAnAllowedHost) {
    struct Case {
        const char* allowed;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"", "anything at evil.com goes", true},
        {",,", "evil.com", true},
        {"http://www.good.com", "see good.com/a", true},
        {"http://www.good.com", "see http://www.good.com/a?b", true},
        {"http://www.good.com", "see WWW.GOOD.COM", true},
        {"good.com", "sub.good.com", true},
        {"good.com", "notgood.com", false},
        {"good.com", "see evil.com", false},
        // The domain of an e-mail address is no link; an "@" elsewhere excuses nothing.
        {"good.com", "mail me: someone@evil.com", true},
        {"good.com", "x@qq.com", true},
        {"good.com", "first_last+tag@mail.evil.com.cn", true},
        {"good.com", "mail:someone@evil.com", true},
        {"good.com", "someone@evil.com or evil.com", false},
        {"good.com", "evil.com someone@", false},
        {"good.com", "@evil.com", false},
        {"good.com", "a @evil.com", false},
        {"good.com", "good.com/@evil.com", false},
        {"good.com", "http://user@evil.com", false},
        {"good.com", "http://user:secret@evil.com", false},
        {"good.com", "good.com and evil.org", false},
        {"good.com", "http://good.com@evil.net/", false},
        {"good.com", "good.com.evil.org", false},
        {"good.com", "EVIL.COM", false},
        {"good.com", "at the end good.com.", true},
        {"good.com", "ab.cn is too short a name", true},
        {"good.com", "abc.cn is long enough", false},
        {"good.com", "no address: a.b, 1.5 and x.y.z", true},
        // Entries are names, never patterns.
        {"a(b,.*,g[o]od.com", "good.com", false},
        {"a(b,.*,g[o]od.com", "plain text", true},
    };
    for (const Case& t : cases)
        EXPECT_EQ(CheckLinks(t.text, t.allowed), t.ok) << t.allowed << " | " << t.text;
}

TEST(ReplyRules, PrefixByGbkWidthNeverCutsACharacter) {
    struct Case {
        const char* text;
        size_t width;
        const char* want;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd"}, {"你好世界", 4, "你好"},
        {"a你好", 4, "a你"},   {"a你好", 2, "a"},
        {"你好", 1, ""},       {"ab", 10, "ab"},
        {"", 4, ""},           {"a\xF0\x9F\x98\x80", 3, "a\xF0\x9F\x98\x80"},
    };
    for (const Case& t : cases) EXPECT_EQ(GbkWidthPrefix(t.text, t.width), t.want) << t.text;
}

TEST(ReplyRules, OneTypingNoticePerBurst) {
    TypingNoticeRule rule;
    struct Step {
        int64_t at;
        bool notify;
    };
    // Four keys 200 ms apart, then a pause of two seconds, then exactly 1.5 s.
    const Step steps[] = {{10000, true}, {10200, false}, {10400, false}, {10600, false},
                          {12600, true}, {14100, false}, {15601, true}};
    for (const Step& s : steps) EXPECT_EQ(rule.Changed(s.at), s.notify) << s.at;
}

TEST(ReplyRules, BothFormsAndTrim) {
    EXPECT_EQ(TrimText(" \t\r\nab c\n "), "ab c");
    const PreparedReply reply = PrepareReply("a<b>", std::nullopt, nullptr);
    EXPECT_NE(reply.visitorForm.find("a&lt;b&gt;"), std::string::npos) << reply.visitorForm;
    EXPECT_NE(reply.displayForm.find("a&lt;b&gt;"), std::string::npos) << reply.displayForm;
}

TEST(TypingPreview, NodesBecomeLines) {
    struct Case {
        const char* xml;
        const char* want;
    };
    const Case cases[] = {
        {"<m>ab<nbsp/><nbsp/>cd</m>", "ab  cd"},
        {"<m>ab<br/>cd</m>", "ab\ncd"},
        {"<m><br/>ab</m>", "\nab"},
        {"<m>ab<br/><br/>cd</m>", "ab\n\ncd"},
        {"<m>&lt;script&gt;</m>", "<script>"},
        {"<m/>", ""},
    };
    for (const Case& t : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(t.xml));
        EXPECT_EQ(TypingPreviewText(doc.document_element()), t.want) << t.xml;
    }
    EXPECT_EQ(LastLineLabel(-1), "");
    EXPECT_EQ(LastLineLabel(0), "最后一次收到消息的时间: 08:00:00");
    EXPECT_EQ(ShownChatLastLineLabel(-1), "");
    EXPECT_EQ(ShownChatLastLineLabel(0), "最后收到消息的时间: 1970-01-01 08:00:00");
}

// A preview of a megabyte is read as far as the view can show, and shown as its start.
TEST(TypingPreview, AHugePreviewIsBounded) {
    struct Case {
        const char* name;
        std::string xml;
        std::string start;
    };
    std::string pieces = "<m>";
    for (int i = 0; i < 200000; ++i) pieces += "ab<nbsp/>";
    std::string breaks = "<m>x";
    for (int i = 0; i < 200000; ++i) breaks += "<br/>";
    const Case cases[] = {
        {"one long text", "<m>" + std::string(1 << 20, 'w') + "</m>", "wwww"},
        {"many pieces on one line", pieces + "</m>", "ab ab ab"},
        {"many line breaks", breaks + "</m>", "x\n\n"},
        {"many-byte characters",
         "<m>" +
             [] {
                 std::string s;
                 for (int i = 0; i < 300000; ++i) s += "字";
                 return s;
             }() +
             "</m>",
         "字字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml.c_str()));
        const std::string preview = TypingPreviewText(doc.document_element());
        EXPECT_EQ(preview.rfind(c.start, 0), 0u);
        EXPECT_EQ(Utf8Prefix(preview, kTypingPreviewChars), preview) << "within the bound";
        EXPECT_GT(preview.size(), kTypingPreviewChars / 2) << "the view is filled";
    }
}
