// SMS, message-centre, white-list and forced-quit messages (8001, 8004, 8017, 8018, 8032).
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/SmsChatMsg.h"
#include "protocol/down/SmsExpireMsg.h"
#include "protocol/down/TarvoForceQuite.h"
#include "protocol/down/ZarnikNewMessageNum.h"
#include "protocol/down/ZarnikWhiteUrlMsg.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;

// The fixture is read as one batch of six elements, and each check picks a message by its index in
// delivery order. If the fixture changes, the expected code list and every As index have to change
// together.
TEST(SmsMessages, FixtureBatchGivesEveryField) {
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("sms.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{8001, 8001, 8004, 8017, 8018, 8032}));
    const auto& sms = As<SmsChatMsg>(*batch, 0);
    EXPECT_EQ(sms.ph, "13800000000");
    EXPECT_EQ(sms.ty, "1");
    EXPECT_EQ(sms.smsId, "s1");
    EXPECT_EQ(sms.text, "hi &amp; bye") << "the first child's XML keeps its escapes";
    EXPECT_EQ(As<SmsChatMsg>(*batch, 1).ty, "") << "the operator side";
    EXPECT_EQ(As<SmsChatMsg>(*batch, 1).text, "reply") << "the text before the markup only";
    EXPECT_EQ(As<SmsExpireMsg>(*batch, 2).ph, "13800000000");
    EXPECT_EQ(As<ZarnikNewMessageNum>(*batch, 3).newNum, "abc");
    EXPECT_EQ(As<ZarnikWhiteUrlMsg>(*batch, 4).urlContent, "http://a,http://b");
    EXPECT_EQ(As<TarvoForceQuite>(*batch, 5).text, "您已被强制退出");
}

TEST(SmsMessages, EdgeCases) {
    // For 8001 the text is required even when ph and ty are present. Leaving it out ends the parse
    // with DownParseError rather than giving an empty text.
    EXPECT_THROW(Kestrum::Test::ParseElement<SmsChatMsg>(R"(<m ph="1" ty="1"/>)"), DownParseError)
        << "an SMS without text cannot be parsed";
    // Mixed content keeps its first child element, markup and all, as the text. The trailing text
    // y is dropped.
    EXPECT_EQ(Kestrum::Test::ParseElement<SmsChatMsg>(R"(<m ph="1"><b>x</b>y</m>)")->text,
              "<b>x</b>");
    // 8032 accepts an empty element as empty text. Mixed content with a child element is refused.
    EXPECT_EQ(Kestrum::Test::ParseElement<TarvoForceQuite>("<m/>")->text, "");
    EXPECT_THROW(Kestrum::Test::ParseElement<TarvoForceQuite>("<m>a<br/>b</m>"), DownParseError);
    EXPECT_EQ(Kestrum::Test::ParseElement<SmsExpireMsg>("<m/>")->ph, "");

    // ParseInto fills an object the test built, so the preset tp of 8004 can still be seen after
    // the tp attribute fails to convert.
    SmsExpireMsg expired;
    Kestrum::Test::ParseInto(expired, R"(<m tp="eight" tm="9" ph="1"/>)");
    EXPECT_EQ(expired.GetTp(), 8004) << "a tp that does not convert keeps the preset code";
    EXPECT_EQ(expired.GetTm(), 0) << "and tm is then not read";
    EXPECT_EQ(expired.ph, "1");
}
