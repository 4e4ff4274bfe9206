/*
 * Checks small helpers each on its own: ParamString placeholder replacement, server millisecond
 * times converted to a UTC+8 DateTime, the chat and contact ID and blank tests, the HTML and XML
 * wrappers, and the Mutex and Locker pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "util/Locker.h"
#include "util/Mutex.h"
#include "util/ParamString.h"
#include "util/SharedState.h"
#include "util/UnixDateTimeHelper.h"
#include "util/VelquinHelper.h"

namespace V = Kestrum::Velquin;
using Kestrum::Util::ParamString;

TEST(ParamString, ReplacesPlaceholders) {
    struct {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* result;
    } cases[] = {
        {"@v @v", "@v", "A", "A A"},
        {"@v @v", "@V", "A", "@v @v"},  // case-sensitive
        {"@fna1", "@fna", "x", "x1"},
        {"@op", "@op", "@op@op", "@op@op"},  // inserted text is not searched again
        {"@width x @height", "@width", "120", "120 x @height"},
        {"abc", "", "x", "abc"},
        {"", "@v", "x", ""},
    };
    // Replace returns the ParamString itself, so calls chain. It is case-sensitive, does not
    // search the text it inserts, matches a placeholder that is only a prefix, and leaves the text
    // alone for an empty placeholder.
    for (const auto& c : cases) {
        ParamString s(c.text);
        EXPECT_EQ(s.Replace(c.placeholder, c.value).GetText(), c.result) << c.text;
    }
    // "@fna1" first, then "@fna", as the file-line templates are filled.
    ParamString file("<a href='@furl'>@fna</a> (@fna1)");
    // The longer placeholder goes first: replacing "@fna" first would also hit "@fna1" and leave
    // "a1".
    file.Replace("@fna1", "a.txt").Replace("@fna", "a").Replace("@furl", "http://x/a.txt");
    EXPECT_EQ(file.GetText(), "<a href='http://x/a.txt'>a</a> (a.txt)");
    EXPECT_EQ(ParamString().GetText(), "");
}

TEST(UnixDateTimeHelper, ServerTimesAtUtcPlus8) {
    struct {
        int64_t ms;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {0, 1970, 1, 1, 8, 0, 0},
        {999, 1970, 1, 1, 8, 0, 0},   // whole seconds only
        {-999, 1970, 1, 1, 8, 0, 0},  // rounded toward zero
        {-1000, 1970, 1, 1, 7, 59, 59},
        {-28800000, 1970, 1, 1, 0, 0, 0},
        {-28801000, 1969, 12, 31, 23, 59, 59},
        {1583280000000, 2020, 3, 4, 8, 0, 0},      // 2020-03-04 00:00:00 UTC
        {1582992000000, 2020, 3, 1, 0, 0, 0},      // 2020-02-29 16:00:00 UTC
        {1582991999000, 2020, 2, 29, 23, 59, 59},  // leap day
        {951753600000, 2000, 2, 29, 0, 0, 0},      // 2000-02-28 16:00 UTC
        {4102444799000, 2100, 1, 1, 7, 59, 59},    // 2099-12-31 23:59:59 UTC
    };
    // Milliseconds are cut toward zero to whole seconds, then shifted by eight hours: -999 becomes
    // 0 s, 08:00:00, while -1000 becomes -1 s, 07:59:59, and -28800000 is exactly -8 h, midnight.
    for (const auto& c : cases) {
        const V::DateTime dt = V::UnixDateTimeHelper::MsToDateTime(c.ms);
        EXPECT_EQ(dt.year, c.year) << c.ms;
        EXPECT_EQ(dt.month, c.month) << c.ms;
        EXPECT_EQ(dt.day, c.day) << c.ms;
        EXPECT_EQ(dt.hour, c.hour) << c.ms;
        EXPECT_EQ(dt.minute, c.minute) << c.ms;
        EXPECT_EQ(dt.second, c.second) << c.ms;
    }
    // DateTime compares by value with == and <, and the dropped milliseconds make 0 and 999 equal.
    EXPECT_EQ(V::UnixDateTimeHelper::MsToDateTime(0), V::UnixDateTimeHelper::MsToDateTime(999));
    EXPECT_LT(V::UnixDateTimeHelper::MsToDateTime(0), V::UnixDateTimeHelper::MsToDateTime(1000));
}

TEST(UnixDateTimeHelper, ExtremeValuesGiveADate) {
    // Only the month and day ranges are checked; the year may be anything for these inputs.
    for (int64_t ms : {INT64_MAX, INT64_MIN}) {
        const V::DateTime dt = V::UnixDateTimeHelper::MsToDateTime(ms);
        EXPECT_GE(dt.month, 1);
        EXPECT_LE(dt.month, 12);
        EXPECT_GE(dt.day, 1);
        EXPECT_LE(dt.day, 31);
    }
}

TEST(VelquinHelper, IdAndBlankTests) {
    struct {
        const char* text;
        bool validId;
        bool notBlank;
    } cases[] = {
        {"", false, false},   {"   ", false, false},     {"0", false, true}, {" 0 ", false, true},
        {"-1", false, true},  {"\t-1\r\n", false, true}, {"00", true, true}, {"12", true, true},
        {" 12 ", true, true}, {"-2", true, true},        {"x", true, true},
    };
    // After trimming blanks, an ID is rejected when empty, "0" or "-1", while "00", "-2" and "x"
    // pass, so the test is on the text, not its number. Chat and contact IDs follow the same rule.
    for (const auto& c : cases) {
        EXPECT_EQ(V::VelquinHelper::IsValidChatID(c.text), c.validId) << '"' << c.text << '"';
        EXPECT_EQ(V::VelquinHelper::IsValidContactID(c.text), c.validId) << c.text;
        EXPECT_EQ(V::VelquinHelper::IsNotBlank(c.text), c.notBlank) << c.text;
    }
}

TEST(VelquinHelper, Wrappers) {
    // The expected text is exact, including the doubled space before onLoad.
    EXPECT_EQ(V::VelquinHelper::WrapChatHtml("<b>x</b>"),
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=utf-8\"></head><body  onLoad='scroll(0, 50000)' "
              "style='border:0px;word-wrap:break-word' ><b>x</b></body></html>");

    // The chosen server address is process-wide state, so it is saved here and restored at the
    // end.
    const std::string saved = V::GetChosenServerUrl();
    V::SetChosenServerUrl("http://chat.example.com:8080");
    EXPECT_EQ(V::VelquinHelper::WrapChatDetailXml("<chat/>"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE xsl:stylesheet [<!ENTITY "
              "nbsp \"&#160;\">]><?xml-stylesheet type='text/xsl' "
              "href='http://chat.example.com:8080/chatHtmlFiles/"
              "chatContentDetailForOperator.xsl'?><chat/>");
    // An address cannot end the quoted href early.
    V::SetChosenServerUrl("http://x/'?><evil/>");
    EXPECT_EQ(V::VelquinHelper::WrapChatDetailXml("").find("<evil/>"), std::string::npos);
    V::SetChosenServerUrl(saved);
}

TEST(Locker, SerializesCriticalSections) {
    Kestrum::Util::Mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Kestrum::Util::Locker lock(mutex);
                // counter = counter + 1 is a separate read and write, so the total 8 × 20000 =
                // 160000 is reached only if Locker holds the mutex for each whole step.
                counter = counter + 1;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 8 * 20000);
}
