// The SMS page's rules without a window: the send-SMS dialog's checks, SMS text shown as
// text (on its own and as the session stores an incoming SMS), the navigation caption and
// flash frames, and the FAQ lookup's cut by display width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/BusinessAgent.h"
#include "session/SessionTestSupport.h"
#include "session/SmsRules.h"

using namespace Kestrum::Velquin;

TEST(SmsRules, PhoneNumbersAndContentOfTheSendDialog) {
    struct Case {
        const char* number;
        const char* content;
        SmsRules::SendCheck check;
    };
    using C = SmsRules::SendCheck;
    const Case cases[] = {
        {"1380", "hi", C::BadNumber},                    // 4 digits
        {"13800", "hi", C::Ok},                          // 5
        {"1380013800013800", "hi", C::Ok},               // 16
        {"13800138000138000", "hi", C::BadNumber},       // 17
        {"1380013800a", "hi", C::BadNumber},             // a letter
        {"abcdefg", "hi", C::BadNumber},                 // letters only
        {"+8613800138000", "hi", C::BadNumber},          // a plus sign
        {"138 0013 8000", "hi", C::BadNumber},           // blanks
        {"１３８００１３８０００", "hi", C::BadNumber},  // full-width digits
        {"", "hi", C::BadNumber},
        {"13800138000", "", C::EmptyContent},
        {"13800138000", "   ", C::Ok},  // blanks are content
        {"12", "", C::BadNumber},       // the number is checked first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmsRules::CheckSendToPhone(c.number, c.content), c.check)
            << "'" << c.number << "' / '" << c.content << "'";
    }
}

TEST(SmsRules, AnSmsShowsExactlyTheCharactersItHolds) {
    struct Case {
        const char* server;
        const char* html;
    };
    const Case cases[] = {
        {"您好", "您好"},
        // Markup that reached the payload as elements shows as its characters.
        {"<b>急</b><script>alert(1)</script>",
         "&lt;b&gt;急&lt;/b&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<a href='javascript:x'>点</a>", "&lt;a href=&#39;javascript:x&#39;&gt;点&lt;/a&gt;"},
        // Escaped text keeps being text, escaped once (not "&amp;lt;").
        {"a &lt;i&gt; &amp; b", "a &lt;i&gt; &amp; b"},
        {"&#60;img&#x3E; &quot;q&quot;", "&lt;img&gt; &quot;q&quot;"},
        // What starts no known reference is a plain "&".
        {"& &bogus; &#0; &#xD800; &#99999999999;",
         "&amp; &amp;bogus; &amp;#0; &amp;#xD800; &amp;#99999999999;"},
        {"一\r\n二\n三\r四", "一<br>二<br>三<br>四"},
    };
    for (const Case& c : cases) EXPECT_EQ(SmsRules::SmsTextToHtml(c.server), c.html) << c.server;
    // What the operator types is text as typed: an entity typed stays those characters.
    EXPECT_EQ(SmsRules::TypedSmsToHtml("&lt;b&gt; <i>\n2"), "&amp;lt;b&amp;gt; &lt;i&gt;<br>2");
}

TEST(SmsRules, NavigationCaptionAndFlashFrames) {
    EXPECT_EQ(SmsRules::NavigationCaption(0), "短信对话");
    EXPECT_EQ(SmsRules::NavigationCaption(2), "短信对话(2)");
    std::vector<int> pictures;
    int frame = 1;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(SmsRules::FlashPicture(frame));
        frame = SmsRules::NextFlashFrame(frame);
    }
    EXPECT_EQ(pictures, (std::vector<int>{18, 19, 20, 18}));
}

TEST(SmsRules, FaqLookupCutsByDisplayWidthAtCharacterBounds) {
    struct Case {
        const char* text;
        int mode;
        int count;
        bool set;
        const char* search;
    };
    const Case cases[] = {
        {"ab中文字", 1, 2, true, "ab中"},  // width 4: 1 + 1 + 2
        {"中文字", 1, 2, true, "中文"},
        {"a中b", 1, 1, true, "a"},  // "中" would make 3 of 2: not cut in half
        {"abc", 1, 5, true, "abc"},
        {"", 1, 2, true, ""},  // an empty input empties the search box
        {"ab", 1, 0, true, ""},
        {"ab", 0, 2, false, ""},  // off
        {"ab", 2, 2, false, ""},  // the input's own suggestions follow it
    };
    for (const Case& c : cases) {
        const SmsRules::FaqFollowUp follow = SmsRules::FollowUpFaq(c.text, c.mode, c.count);
        EXPECT_EQ(follow.setSearchText, c.set) << c.text << " mode " << c.mode;
        EXPECT_EQ(follow.searchText, c.search) << c.text << " mode " << c.mode;
    }
}

namespace {
class SmsInbound : public Kestrum::Test::SessionFixture {};
}  // namespace

TEST_F(SmsInbound, MarkupInAnIncomingSmsIsStoredAsText) {
    Kestrum::Test::FeedBatch(
        *agent,
        R"(<r><m tp="8001" tm="1700000000000" ph="13800000000" ty="0" smsId="s1">)"
        R"(a &lt;i&gt;x&lt;/i&gt; &amp; b</m></r>)",
        kServer);
    PhoneVisitor* phone = agent->FindPhoneVisitor("13800000000");
    ASSERT_NE(phone, nullptr);
    phone->TreeNode = true;  // the SMS page lists it: the next SMS joins the conversation
    Kestrum::Test::FeedBatch(
        *agent,
        R"x(<r><m tp="8001" tm="1700000001000" ph="13800000000" ty="0" smsId="s1">)x"
        R"x(<b onclick="x()">粗</b></m></r>)x",
        kServer);
    ASSERT_NE(phone->CurActivity, nullptr);
    const auto& items = phone->CurActivity->Items;
    ASSERT_EQ(items.size(), 3u);  // the opening line and the two SMS
    EXPECT_EQ(items[1].Text, "a &lt;i&gt;x&lt;/i&gt; &amp; b");
    EXPECT_EQ(items[2].Text, "&lt;b onclick=&quot;x()&quot;&gt;粗&lt;/b&gt;");
    const std::string page = phone->ToHtml(false);
    EXPECT_EQ(page.find("<b onclick"), std::string::npos);
    EXPECT_EQ(page.find("<i>x"), std::string::npos);
}
