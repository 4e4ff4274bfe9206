/*
 * Tests GeneralConfig built directly from the fixture's INI file, not through the module, and the
 * comma-text and line helpers of TextList. Edition tokens map to codes 1 to 10 and back,
 * case-insensitively; unknown, empty or missing values fall back to 10. The edition selects the
 * full list of grid column titles, and stored column lists are filtered against that list at load.
 * Versions, options and memory-only fields are checked by constructing, reading, calling Save and
 * reading the file again.
 */
#include <gtest/gtest.h>

#include "ConfigFixture.h"
#include "config/GeneralConfig.h"
#include "config/TextList.h"
#include "util/SharedState.h"

using namespace Kestrum::Velquin::AppConfig;

namespace {

class GeneralConfigTest : public Kestrum::Test::ConfigFixture {};

TEST_F(GeneralConfigTest, EditionTokensBothWays) {
    struct Case {
        const char* stored;  // nullptr: no key
        int code;
        const char* written;
    } cases[] = {
        {"SELDRA", 1, "SELDRA"},
        {"BRAXTOL", 2, "BRAXTOL"},
        {"FENWARD", 3, "FENWARD"},
        {"VER_KORMELD", 4, "VER_KORMELD"},
        {"ver_dravesh", 5, "VER_DRAVESH"},
        {"Ver_Lumbrex", 6, "VER_LUMBREX"},
        {"VER_TIRNOS", 7, "VER_TIRNOS"},
        {"VER_GASKELV", 8, "VER_GASKELV"},
        {"VER_PELORIN", 9, "VER_PELORIN"},
        {"VER_WESTARN", 10, "VER_WESTARN"},
        {"QUARVEN", 10, "VER_WESTARN"},
        {"something else", 10, "VER_WESTARN"},
        {"", 10, "VER_WESTARN"},
        {" SELDRA ", 1, "SELDRA"},  // blanks around a value are not part of it
        {nullptr, 10, "VER_WESTARN"},
    };
    for (const auto& c : cases) {
        // An empty start file stands for the missing key.
        WriteConfig(c.stored ? std::string("[General]\nCurProgameVer=") + c.stored + "\n" : "");
        // Resetting the shared code first proves that the constructor itself publishes the
        // edition.
        Kestrum::Velquin::SetEditionCode(-1);
        GeneralConfig general(Ini());
        EXPECT_EQ(general.GetCurProgameVer(), c.code) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(Kestrum::Velquin::GetEditionCode(), c.code);
        general.Save();
        // Save always writes the upper-case canonical token, whatever spelling was read.
        EXPECT_EQ(Ini().ReadString("General", "CurProgameVer", ""), c.written);
    }
    // EditionToken maps 0 to QUARVEN and the out-of-range codes 11 and -3 to VER_KORMELD, although
    // loading QUARVEN gives code 10.
    EXPECT_EQ(GeneralConfig::EditionToken(0), "QUARVEN");
    EXPECT_EQ(GeneralConfig::EditionToken(11), "VER_KORMELD");
    EXPECT_EQ(GeneralConfig::EditionToken(-3), "VER_KORMELD");
}

TEST_F(GeneralConfigTest, GridColumnsKeepOnlyTitlesTheEditionHas) {
    struct Case {
        int edition;
        const char* stored;
        const char* kept;
    } cases[] = {
        {1, "访客ID=60,登录名=60,姓名=80", "访客ID=60,姓名=80"},
        {4, "访客ID=60,ID=40", "访客ID=60,ID=40"},  // "ID" is part of "访客ID"
        {4, "备注", "备注"},                        // no "=": never removed
        {1, "备注,登录名", "备注,登录名"},
        {2, "登录名=60,对话时长=60,x=1,X=2", "登录名=60"},
        {4, "ID=40,id=50", "id=50"},  // "id" is unknown and takes the first item of that title
        {10, "=60,访客ID=60", "访客ID=60"},  // an empty title never occurs
        {10, "访客ID=60, 姓名=70", "访客ID=60,姓名=70"},
        {10, "\"姓名=6 0\",访客ID=60", "\"姓名=6 0\",访客ID=60"},
        {10, "", ""},
    };
    // An item is kept when its title is in the edition's list; items without '=' stay, and blanks
    // after commas are dropped.
    for (const auto& c : cases)
        EXPECT_EQ(
            GeneralConfig::FilterGridColumns(c.stored, GeneralConfig::EditionColumnList(c.edition)),
            c.kept)
            << c.stored;

    // At load the default is the edition's whole list and the filter runs on the file.
    WriteConfig("[General]\nCurProgameVer=SELDRA\nMinFormGridColTitle=访客ID=60,登录名=60\n");
    GeneralConfig general(Ini());
    // At load, 登录名 is removed because edition 1's list does not have it.
    EXPECT_EQ(general.GetMinFormGridColTitle(), "访客ID=60");
    EXPECT_EQ(general.GetAllGridColTitle(), GeneralConfig::EditionColumnList(1));
    // Setters store the text unchanged.
    general.SetMinFormGridColTitle("登录名=60");
    EXPECT_EQ(general.GetMinFormGridColTitle(), "登录名=60");
    WriteConfig("[General]\nCurProgameVer=FENWARD\n");
    // With no stored key, the default is the full list for edition 3 (FENWARD).
    EXPECT_EQ(GeneralConfig(Ini()).GetMinFormGridColTitle(), GeneralConfig::EditionColumnList(3));
}

TEST_F(GeneralConfigTest, EditionColumnLists) {
    // Editions 4 to 6 share one list, and 7, 8 and 10 share another; the finds below pin
    // distinctive entries of the other lists.
    for (int code : {4, 5, 6})
        EXPECT_EQ(GeneralConfig::EditionColumnList(code), GeneralConfig::EditionColumnList(4));
    for (int code : {7, 8, 10})
        EXPECT_EQ(GeneralConfig::EditionColumnList(code), GeneralConfig::EditionColumnList(10));
    EXPECT_NE(GeneralConfig::EditionColumnList(3).find("对话时长=60"), std::string_view::npos);
    EXPECT_EQ(GeneralConfig::EditionColumnList(2).rfind("访客ID=60,记录ID=60,姓名=60,登录名=60", 0),
              0u);
    EXPECT_NE(GeneralConfig::EditionColumnList(1).find("语种=0,手机号码=60"),
              std::string_view::npos);
    EXPECT_NE(GeneralConfig::EditionColumnList(9).find("代码组名=80"), std::string_view::npos);
}

TEST_F(GeneralConfigTest, ProductVersionFromTheFileVersionOrTheKey) {
    struct Case {
        const char* fileVersion;
        const char* storedKey;  // nullptr: no key
        const char* product;
        const char* file;
    } cases[] = {
        {"4.2.0.17", "9.9", "4.2", "4.2.0.17"},
        {"6.6.0.0", nullptr, "6.6", "6.6.0.0"},
        {"04.02.00.17", nullptr, "4.2", "4.2.0.17"},
        {"", nullptr, "2.0", ""},
        {"", "3.1", "3.1", ""},
        {"1.2.3", "3.1", "3.1", ""},
        {"1.2.3.70000", nullptr, "2.0", ""},
        {"1.2.x.4", nullptr, "2.0", ""},
    };
    for (const auto& c : cases) {
        WriteConfig(c.storedKey ? std::string("[General]\nProductVersion=") + c.storedKey + "\n"
                                : "");
        GeneralConfig general(Ini(), c.fileVersion);
        EXPECT_EQ(general.GetProductVersion(), c.product) << c.fileVersion;
        EXPECT_EQ(general.GetFileVersion(), c.file) << c.fileVersion;
        general.Save();
        EXPECT_EQ(Ini().ReadString("General", "ProductVersion", ""), c.product);
    }
    // The build's own version.
    EXPECT_EQ(GeneralConfig(Ini()).GetProductVersion(), "6.6");
}

TEST_F(GeneralConfigTest, OptionsRoundTrip) {
    // OperatorSessionTime is read from hex 0x3C as 60 and written back in decimal.
    WriteConfig(
        "[General]\nMaxSendMsgLength=500\nOperatorSessionTime=0x3C\nIsAutoStatus=0\n"
        "AutoStatusTime=12\nIsAutoRun=0\nFAQSearchType=2\nisUserSetInvite=1\n"
        "InvitedChatHint=您好\n");
    GeneralConfig general(Ini());
    EXPECT_FALSE(general.GetIsAutoStatus());
    EXPECT_EQ(general.GetAutoStatusTime(), 12);
    EXPECT_FALSE(general.GetIsAutoRun());
    EXPECT_EQ(general.GetFAQSearchType(), 2);
    EXPECT_TRUE(general.GetIsUserSetInvite());
    EXPECT_EQ(general.GetInvitedChatHint(), "您好");
    EXPECT_EQ(general.GetInviteContent(), "");  // memory only
    general.SetInviteContent("content");
    general.SetMaxSendMsgLength(2048);
    general.Save();
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("General", "MaxSendMsgLength", ""), "2048");
    EXPECT_EQ(ini.ReadString("General", "OperatorSessionTime", ""), "60");
    EXPECT_FALSE(ini.ValueExists("General", "InviteContent"));
}

TEST(TextList, CommaTextSplitsAndJoinsLikeTheStoredLists) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"  a , b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {",a", {"", "a"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"", {}},
        {"alice,QsercetRS", {"alice", "QsercetRS"}},
        {"中文,名字", {"中文", "名字"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;

    struct Join {
        V items;
        const char* text;
    } joins[] = {
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{""}, "\"\""},
        {{"a", ""}, "a,"},
        {{}, ""},
        {{"中文"}, "中文"},
    };
    for (const auto& j : joins) {
        EXPECT_EQ(JoinCommaText(j.items), j.text);
        // The round trip is skipped only for a single empty item, which joins to a bare pair of
        // quotes.
        if (j.items.size() != 1 || !j.items[0].empty()) {
            EXPECT_EQ(SplitCommaText(JoinCommaText(j.items)), j.items) << j.text;
        }
    }
}

TEST(TextList, SplitLinesLikeAStringList) {
    using V = std::vector<std::string>;
    // CR LF ends one line, and a final line end adds no empty line.
    EXPECT_EQ(SplitLines("a\r\nb"), (V{"a", "b"}));
    EXPECT_EQ(SplitLines("a\r\nb\r\n"), (V{"a", "b"}));
    // LF followed by CR counts as two line ends, giving an empty line between.
    EXPECT_EQ(SplitLines("a\n\rb"), (V{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\r\n\r\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(SplitLines("\r\n"), (V{""}));
    EXPECT_EQ(SplitLines(""), V{});
}

}  // namespace
