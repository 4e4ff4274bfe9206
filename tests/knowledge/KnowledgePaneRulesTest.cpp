// The knowledge pane's rules without a window: which states receive canned content, the
// shared-file download address, the favourites the browser may open, and the
// synchronous-search setting.
#include <gtest/gtest.h>

#include <string>

#include "knowledge/KnowledgePaneRules.h"

using namespace Kestrum::Velquin;
namespace Rules = KnowledgePaneRules;

// State 21 receives answers and links but no files, and state 24 receives answers only; -1 checks
// a value outside the state range.
TEST(KnowledgePaneRules, StatesThatReceiveAnswersLinksAndFiles) {
    struct Case {
        int state;
        bool answer, link, file;
    };
    const Case cases[] = {
        {2, true, true, true},     {4, true, true, true},    {18, true, true, true},
        {19, true, true, true},    {21, true, true, false},  {22, true, true, true},
        {23, true, true, true},    {24, true, false, false}, {3, false, false, false},
        {1, false, false, false},  {8, false, false, false}, {14, false, false, false},
        {-1, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::MaySendAnswer(c.state), c.answer) << c.state;
        EXPECT_EQ(Rules::MayPushLink(c.state), c.link) << c.state;
        EXPECT_EQ(Rules::MaySendFile(c.state), c.file) << c.state;
    }
}

TEST(KnowledgePaneRules, TheDownloadAddressEncodesEveryValue) {
    // The companyID "c:1" keeps its colon, while fid and fna are percent-encoded, UTF-8 bytes for
    // the file name. In the next case the & and = in fid become %26 and %3D, so no extra parameter
    // appears. An empty or non-web base gives no address.
    EXPECT_EQ(Rules::SharedFileAddress("http://f.example.com/down", "c:1", "7", "价目表.xlsx"),
              "http://f.example.com/down?companyID=c:1&act=0&fid=7&fna="
              "%E4%BB%B7%E7%9B%AE%E8%A1%A8.xlsx");
    // Values that would add or end parameters stay inside their own.
    EXPECT_EQ(Rules::SharedFileAddress("https://f.example.com/d", "c", "1&act=9", "a b#c.txt"),
              "https://f.example.com/d?companyID=c&act=0&fid=1%26act%3D9&fna=a%20b%23c.txt");
    // Only a web address is opened.
    for (const char* base : {"", "file:///tmp/x", "javascript:alert(1)", "ftp://f/x"})
        EXPECT_FALSE(Rules::SharedFileAddress(base, "c", "1", "a").has_value()) << base;
}

TEST(KnowledgePaneRules, FavouritesOpenOnlyWebAddresses) {
    // The scheme is matched regardless of case. A bare host, an address with a space, mailto and
    // the empty string are refused.
    for (const char* url : {"http://www.example.com/", "HTTPS://www.example.com/a?b=c"})
        EXPECT_TRUE(Rules::MayOpenFavorite(url)) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm",
                            "www.example.com", "http://host/a b", "mailto:a@b.c", ""})
        EXPECT_FALSE(Rules::MayOpenFavorite(url)) << url;
}

TEST(KnowledgePaneRules, SearchSettingRoundTripsAndUnknownTypesAreOff) {
    // Types 0 to 2 survive the round trip, and unknown types give a setting that is off. A setting
    // that is off reads back as type 0 whatever its second member holds.
    for (int type : {0, 1, 2}) EXPECT_EQ(Rules::TypeOfSetting(Rules::SettingOfType(type)), type);
    for (int type : {-1, 3, 99}) EXPECT_FALSE(Rules::SettingOfType(type).on) << type;
    EXPECT_EQ(Rules::TypeOfSetting({false, true}), 0);
}
