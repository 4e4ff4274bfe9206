// Configuration, account and server-list messages (829, 831, 833, 864, 865, 8014 and the
// server list of command 342).
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "config/ConfigModule.h"
#include "protocol/down/AccountTypeInfo.h"
#include "protocol/down/AutoReply.h"
#include "protocol/down/AvailableServerUrls.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/FlowCapacityInfo.h"
#include "protocol/down/ForBiddenWordsMsg.h"
#include "protocol/down/FunctionControl.h"
#include "support/TestSupport.h"
#include "util/TextEscape.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;

// LogCapture counts the log lines written while the batch is parsed, and the ability check below
// relies on that count.
TEST(SettingsMessages, FixtureBatchGivesEveryField) {
    Kestrum::Test::LogCapture log;
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("settings.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{829, 831, 833, 864, 865, 8014}));

    const auto& config = As<ConfigMsg>(*batch, 0);
    EXPECT_EQ(config.maxSendMsgLength, 500);
    EXPECT_EQ(config.operatorSessionTime, 30);
    EXPECT_EQ(config.maxSendFileLength, 10);
    EXPECT_EQ(config.furl, "http://f");
    EXPECT_EQ(config.dfurl, "http://df");
    EXPECT_EQ(config.pchelpurl, "http://pc");
    // A missing ability gives 3, as the next test checks directly, and no log line mentions
    // ConfigMsg when that happens.
    EXPECT_EQ(config.ability, 3);
    EXPECT_EQ(config.oqsurl, "http://o?companyid=7");
    EXPECT_EQ(config.platformType, "pt");
    EXPECT_EQ(log.Count("ConfigMsg"), 0) << "ability falls back without a log line";

    const auto& flow = As<FlowCapacityInfo>(*batch, 1);
    // bnfc holds 12345678901, beyond the 32-bit range, so the field must hold 64-bit values.
    EXPECT_EQ(flow.bnfc, 12345678901);
    EXPECT_EQ(flow.tfc, 22);
    EXPECT_EQ(flow.cfc, 3);

    const auto& account = As<AccountTypeInfo>(*batch, 2);
    EXPECT_EQ(account.atp, 2);
    EXPECT_EQ(account.ana, "Gold");
    EXPECT_EQ(account.sg, 0);
    EXPECT_EQ(account.text, "Gold account");

    const auto& reply = As<AutoReply>(*batch, 3);
    EXPECT_TRUE(reply.ar);
    EXPECT_TRUE(reply.cwt);
    EXPECT_EQ(reply.dt, 30);
    EXPECT_EQ(reply.rt, 4);
    // replies keeps three entries in order, with non-ASCII text intact and an empty string for a
    // reply without text.
    EXPECT_EQ(reply.replies, (std::vector<std::string>{"later", "你好 there", ""}));

    const auto& functions = As<FunctionControl>(*batch, 4);
    EXPECT_TRUE(functions.screenCapture);
    EXPECT_TRUE(functions.invitation);
    EXPECT_TRUE(functions.hideSideBarItems7And8);
    // Only the three flags above are set by the fixture's codes; every other function flag stays
    // false.
    EXPECT_FALSE(functions.sendFile || functions.helpBrowse || functions.emoticons ||
                 functions.questionnaire || functions.collectInfoTable || functions.sideBarItem17 ||
                 functions.monitoringTab || functions.sideBarItems3And4);

    const auto& words = As<ForBiddenWordsMsg>(*batch, 5);
    // enable is numeric, words keeps its commas as one string, and text holds the element body.
    EXPECT_EQ(words.enable, 1);
    EXPECT_EQ(words.words, "bad,worse");
    EXPECT_EQ(words.text, "stored words");
}

// ConfigMsg stores fields as it reads them, so an empty operatorSessionTime throws after
// maxSendMsgLength is set and before furl is read. FlowCapacityInfo needs cfc, and AccountTypeInfo
// refuses an element where its text goes.
TEST(SettingsMessages, ConfigWithoutAbilityAndWithBadLimits) {
    EXPECT_EQ(Kestrum::Test::ParseElement<ConfigMsg>(
                  R"(<m maxSendMsgLength="1" operatorSessionTime="2" maxSendFileLength="3"/>)")
                  ->ability,
              3);
    ConfigMsg config;
    EXPECT_THROW(Kestrum::Test::ParseInto(
                     config, R"(<m maxSendMsgLength="1" operatorSessionTime="" furl="f"/>)"),
                 DownParseError);
    EXPECT_EQ(config.maxSendMsgLength, 1);
    EXPECT_EQ(config.furl, "");
    EXPECT_THROW(Kestrum::Test::ParseElement<FlowCapacityInfo>(R"(<m bnfc="1" tfc="2"/>)"),
                 DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseElement<AccountTypeInfo>(R"(<m atp="1" sg="0"><b/></m>)"),
                 DownParseError);
}

// The numbers depend on ar. An ar of 0 or a non-numeric ar gives all false and zero, even with cwt
// 1. A bad dt clears ar, dt and rt but keeps cwt. Any nonzero ar, such as -3, reads as true, and
// dt and rt are kept. replies always has three entries.
TEST(SettingsMessages, AutoReplyNumbersAreGuardedTogether) {
    const struct {
        const char* element;
        bool ar;
        bool cwt;
        int32_t dt;
        int32_t rt;
    } cases[] = {
        {R"(<m ar="0" cwt="1" dt="5" rt="6"/>)", false, false, 0, 0},
        {R"(<m ar="1" cwt="1" dt="x" rt="6"/>)", false, true, 0, 0},
        {R"(<m ar="x" cwt="1" dt="5" rt="6"/>)", false, false, 0, 0},
        {R"(<m ar="-3" cwt="0" dt="5" rt="6"/>)", true, false, 5, 6},
    };
    for (const auto& c : cases) {
        auto reply = Kestrum::Test::ParseElement<AutoReply>(c.element);
        EXPECT_EQ(reply->ar, c.ar) << c.element;
        EXPECT_EQ(reply->cwt, c.cwt) << c.element;
        EXPECT_EQ(reply->dt, c.dt) << c.element;
        EXPECT_EQ(reply->rt, c.rt) << c.element;
        EXPECT_EQ(reply->replies.size(), 3u) << c.element;
    }
    // The trc text lands in the third slot even with ar off.
    EXPECT_EQ(Kestrum::Test::ParseElement<AutoReply>(R"(<m ar="0"><trc>t</trc></m>)")->replies,
              (std::vector<std::string>{"", "", "t"}))
        << "texts are read with the replies off";
    // An frc body of 50% or an element inside frc throws DownParseError.
    EXPECT_THROW(Kestrum::Test::ParseElement<AutoReply>(R"(<m ar="1"><frc>50%</frc></m>)"),
                 DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseElement<AutoReply>(R"(<m ar="1"><frc><b/></frc></m>)"),
                 DownParseError);
}

// An empty body sets no function flag, while the full code list sets all eleven flags checked
// below.
TEST(SettingsMessages, FunctionCodes) {
    auto none = Kestrum::Test::ParseElement<FunctionControl>("<m/>");
    EXPECT_FALSE(none->screenCapture || none->invitation || none->hideSideBarItems7And8);
    auto all = Kestrum::Test::ParseElement<FunctionControl>(
        "<m>5_2,5_3,5_4,5_10,5_11,5_12,11_1,11_5,11_6,11_8,13_2,12_1,5_20</m>");
    EXPECT_TRUE(all->screenCapture && all->sendFile && all->helpBrowse && all->emoticons &&
                all->questionnaire && all->collectInfoTable && all->invitation &&
                all->sideBarItem17 && all->monitoringTab && all->sideBarItems3And4 &&
                all->hideSideBarItems7And8);
    auto partial = Kestrum::Test::ParseElement<FunctionControl>("<m>5_1,15_2</m>");
    EXPECT_FALSE(partial->screenCapture || partial->emoticons)
        << "codes are compared whole, not by prefix";
    // The codes must be plain text, so a CDATA section throws. ForBiddenWordsMsg throws when
    // enable is missing.
    EXPECT_THROW(Kestrum::Test::ParseElement<FunctionControl>("<m><![CDATA[5_2]]></m>"),
                 DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseElement<ForBiddenWordsMsg>(R"(<m words="w">x</m>)"),
                 DownParseError)
        << "enable is required";
}

// Config.ini in the temporary program folder supplies one configured URL, and Load reads it before
// any reply is restored.
TEST(SettingsMessages, ServerListStopsAtTheConfiguredServer) {
    Kestrum::Test::TempProgramFolder folder;
    folder.Write("Config.ini",
                 "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=http://configured\r\n");
    AppConfig::ConfigModule::Load();
    const struct {
        const char* reply;
        std::vector<std::string> urls;
    } cases[] = {
        {"<r><m><u>http://a</u><u></u><u>http://b</u></m></r>", {"http://a", "http://configured"}},
        {"<r><m><u>http://a</u><v>http://b</v></m></r>", {"http://a", "http://b"}},
        {"<r><m/></r>", {}},
        {"<r><m><!-- primary --><u>http://a</u></m></r>", {"http://configured"}},
        {"<r><m><![CDATA[http://x]]><u>http://a</u></m></r>", {"http://configured"}},
    };
    for (const auto& c : cases) {
        AvailableServerUrls list;
        list.Restore(c.reply);
        EXPECT_EQ(list.urls, c.urls) << c.reply;
        EXPECT_EQ(list.GetTp(), 0) << "the server list has no type code";
    }
    // A reply with no m element throws, and so does an element nested inside a u.
    AvailableServerUrls noMessage;
    EXPECT_THROW(noMessage.Restore("<r/>"), DownParseError);
    AvailableServerUrls markup;
    EXPECT_THROW(markup.Restore("<r><m><u><b/></u></m></r>"), DownParseError);
    // Unload pairs with the Load above and runs after every check, so the configured URL does not
    // carry into other tests.
    AppConfig::ConfigModule::Unload();
}
