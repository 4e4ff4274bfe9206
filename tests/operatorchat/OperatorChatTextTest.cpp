/*
 * Checks the operator chat's text helpers: which lines may be sent, sensitive-word search and its
 * message, escaping of a composed line before pictures go in, plain text and titles for notices,
 * and the unread counter with its flashing picture. Only UnreadCounter keeps state between calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "session/OperatorChatText.h"

namespace Kestrum::Velquin::OperatorChatText {
namespace {

TEST(OperatorChatText, SendEnabling) {
    EXPECT_TRUE(CanSend("/:)"));  // an emoticon code alone
    EXPECT_TRUE(CanSend("  a "));
    EXPECT_FALSE(CanSend(""));
    EXPECT_FALSE(CanSend(" \t\r\n "));
}

TEST(OperatorChatText, SensitiveWords) {
    struct Case {
        bool on;
        const char* words;
        const char* text;
        std::optional<std::string> found;
    };
    // Words are split at '#', empty ones are skipped, and the rest are tried in list order, so
    // "二#一" in "一二三" finds 二; TextToHtml's own markup such as nbsp never matches, while a typed &
    // or <b> does.
    const Case cases[] = {
        {true, "font#坏话", "the font is nice", std::optional<std::string>("font")},
        {true, "坏话", "<font>hello</font>", std::nullopt},  // markup is not the text
        {true, "span#nbsp", "a  b", std::nullopt},           // TextToHtml's own markup
        {true, "A&B", "ask A&B now", std::optional<std::string>("A&B")},
        {true, "<b>", "type <b> here", std::optional<std::string>("<b>")},
        {true, "二#一", "一二三", std::optional<std::string>("二")},  // list order
        {true, "##x##", "xyz", std::optional<std::string>("x")},      // empty words skipped
        {true, "", "anything", std::nullopt},
        {false, "坏话", "坏话", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.words) + " in " + c.text);
        EXPECT_EQ(FindSensitiveWord(c.on, c.words, c.text), c.found);
    }
    EXPECT_EQ(SensitiveWordMessage("坏话"),
              "尊敬的客服，您输入的内容中包含有敏感词汇 (坏话) 请您删除后发送");
}

TEST(OperatorChatText, ComposedLineIsEscapedThenGetsPictures) {
    // The callback runs after escaping, so the picture it inserts stays markup while the typed
    // script tag becomes &lt;script&gt;.
    std::string html =
        ComposeLine("<script>x</script> /:)", std::nullopt, false, [](std::string& h) {
            auto at = h.find("/:)");
            if (at != std::string::npos) h.replace(at, 3, "<img src='face/1.gif'/>");
        });
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src='face/1.gif'/>"), std::string::npos) << html;
}

TEST(OperatorChatText, Notices) {
    struct Case {
        const char* html;
        bool broadcast;
        const char* text;
    };
    // Tags are dropped and entities decoded; with markup present only the first element's text is
    // kept, so "<b></b>tail" gives "", and any image, in any letter case, turns the whole text
    // into [表情] without the broadcast prefix.
    const Case cases[] = {
        {"<span style='x'>你好 &lt;小李&gt; &amp; 大家</span>", false, "你好 <小李> & 大家"},
        {"<span>通知</span>", true, "广播消息:通知"},
        {"<span>看 <IMG src='a.gif'></span>", true, "[表情]"},
        {"<span>x<img src='a.gif'></span>", false, "[表情]"},
        {"<b></b>tail", false, ""},
        {"no markup", false, "no markup"},
        {"<span>unclosed", false, "unclosed"},
        {"<span", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(NoticeText(c.html, c.broadcast), c.text);
    }
    EXPECT_EQ(NoticeTitle("老李"), "客服 老李");
}

TEST(OperatorChatText, UnreadCounterAndFlash) {
    UnreadCounter counter;
    EXPECT_EQ(counter.Caption(), "客服对话");
    EXPECT_TRUE(counter.Arrived(false));
    EXPECT_TRUE(counter.Arrived(false));
    EXPECT_FALSE(counter.Arrived(true));  // the page is in front: not counted
    EXPECT_TRUE(counter.Arrived(false));
    EXPECT_EQ(counter.Caption(), "客服对话(3)");
    counter.Reset();
    EXPECT_EQ(counter.Caption(), "客服对话");
    int frame = 1;
    std::string pictures;
    // Starting at frame 1, the pictures run 14, 15, 16 and then return to 14.
    for (int i = 0; i < 4; ++i) {
        pictures += std::to_string(FlashPicture(frame)) + " ";
        frame = NextFlashFrame(frame);
    }
    EXPECT_EQ(pictures, "14 15 16 14 ");
}

}  // namespace
}  // namespace Kestrum::Velquin::OperatorChatText
