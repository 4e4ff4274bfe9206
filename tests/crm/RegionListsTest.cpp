/*
 * Checks the fixed region tables: the country list's size and its ends, the province list reached
 * by two spellings of the home country, and city lists looked up from province text.
 */
#include "crm/RegionLists.h"

#include <gtest/gtest.h>

namespace Kestrum::Velquin {
namespace {

TEST(RegionListsTest, CountsAndOrder) {
    EXPECT_EQ(GetCountryList().size(), 13u);
    EXPECT_EQ(GetCountryList().front(), "中国");
    EXPECT_EQ(GetCountryList().back(), "其它国家");
    const auto provinces = GetProvinceList("中国");
    ASSERT_EQ(provinces.size(), 34u);
    // The long form of the country name gives the same 34 provinces. A country without provinces
    // gives an empty list, not an error.
    EXPECT_EQ(GetProvinceList("中华人民共和国(中国)"), provinces);
    EXPECT_EQ(GetProvinceList("美国"), std::vector<std::string>{});
    size_t cities = 0;
    for (const auto& p : provinces) cities += GetCityList(p).size();
    // 462 is the sum of every province's city count, so a city added or dropped in any province
    // changes it.
    EXPECT_EQ(cities, 462u);
}

TEST(RegionListsTest, CitiesByTheFirstKeyInTheProvinceText) {
    struct Case {
        const char* province;
        size_t count;
        const char* first;
    };
    // Province text is matched with or without a suffix such as 省. Empty or unknown text gives an
    // empty list, so front() is read only when a count is expected.
    const Case cases[] = {
        {"广西", 14, "南宁市"},      {"四川省", 21, "成都市"}, {"香港特区", 1, "香港特区"},
        {"山西", 11, "太原市"},      {"内蒙古", 13, "呼和浩特市"}, {"", 0, ""},
        {"California", 0, ""},
    };
    for (const auto& c : cases) {
        const auto list = GetCityList(c.province);
        EXPECT_EQ(list.size(), c.count) << c.province;
        if (c.count) EXPECT_EQ(list.front(), c.first) << c.province;
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
