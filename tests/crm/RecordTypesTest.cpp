/*
 * Checks the record types' default values and how MakeArea joins country, province and city into
 * one area text.
 */
#include <gtest/gtest.h>

#include "crm/RecordTypes.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

TEST(RecordTypesTest, DefaultsAreNoCardAndNoChatAtServerTimeZero) {
    const ContactDetail card;
    EXPECT_EQ(card.VisitorId, "-1");
    EXPECT_FALSE(VelquinHelper::IsValidContactID(card.ContactId));
    // The default time point is 28800 seconds, which is 8 × 3600 and agrees with the hour field 8.
    // The update time starts equal to the create time.
    EXPECT_EQ(card.CreateTime, (DateTime{1970, 1, 1, 8, 0, 0,
                                         std::chrono::local_seconds{std::chrono::seconds{28800}}}));
    EXPECT_EQ(card.UpdateTime, card.CreateTime);

    const ChatDetail chat;
    // A new chat starts at grade 5, and a default chat or ChatDesc carries "-1", which the helpers
    // treat as an invalid ID.
    EXPECT_EQ(chat.Grade, 5);
    EXPECT_FALSE(VelquinHelper::IsValidChatID(chat.ChatId));
    EXPECT_EQ(ChatDesc().ChatId, "-1");
}

TEST(RecordTypesTest, AreaLeavesOutOnlyTheHomeCountry) {
    struct Case {
        const char* country;
        const char* province;
        const char* city;
        const char* area;
    };
    // Only the whole country text 中国 is dropped: 中国人 only begins with it and stays in the area. An
    // empty city adds nothing, and all-empty parts give an empty area.
    const Case cases[] = {
        {"中国", "四川省", "成都", "四川省成都"},
        {"日本", "东京都", "", "日本东京都"},
        {"中国人", "x", "y", "中国人xy"},
        {"", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeArea(c.country, c.province, c.city), c.area) << c.country;
}

}  // namespace
}  // namespace Kestrum::Velquin
