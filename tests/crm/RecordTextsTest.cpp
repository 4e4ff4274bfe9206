/*
 * Checks the record text helpers: page labels, time texts and contact card lines.
 */
#include <gtest/gtest.h>

#include "crm/RecordTexts.h"

namespace Kestrum::Velquin {
namespace {

// A label shows current+1 over the page count when the total is not zero, else 0: {25,5,2} gives
// 第3/5页.
TEST(RecordTexts, PagesTimesAndRegions) {
    struct Page {
        int total, pages, current;
        const char* label;
    };
    for (const Page& p : {Page{0, 0, 0, "第0/0页"}, Page{0, 3, 2, "第0/3页"},
                          Page{25, 5, 2, "第3/5页"}, Page{1, 1, 0, "第1/1页"}})
        EXPECT_EQ(PageLabel(p.total, p.pages, p.current), p.label);

    EXPECT_EQ(RecordTimeText(kServerTimeZero), "");
    // 1700000000000 ms is 22:13 UTC on the 14th, so these texts are eight hours ahead of UTC.
    EXPECT_EQ(RecordTimeText(UnixDateTimeHelper::MsToDateTime(1700000000000)), "2023-11-15 06:13");
    EXPECT_EQ(RecordTimeText(RecordDate(2024, 1, 5)), "2024-01-05 00:00");
    EXPECT_EQ(RecordDate(2024, 1, 5), UnixDateTimeHelper::MsToDateTime(1704384000000));

    // A card with no ID gives no lines; with an ID it gives 18 lines, and the region line leaves
    // out 中国 but keeps other countries.
    ContactDetail card;
    EXPECT_TRUE(CardDetailLines(card).empty());
    card.ContactId = "";
    EXPECT_TRUE(CardDetailLines(card).empty());
    card.ContactId = "c1";
    card.Country = "中国";
    card.Province = "广东";
    card.City = "深圳市";
    const auto lines = CardDetailLines(card);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[4], "地区:广东深圳市");
    EXPECT_EQ(lines[15], "创建时间:");
    card.Country = "美国";
    EXPECT_EQ(CardDetailLines(card)[4], "地区:美国广东深圳市");
}

}  // namespace
}  // namespace Kestrum::Velquin
