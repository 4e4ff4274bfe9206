#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

// The built-in pick lists of a contact card's region. Each call gives a new list.

// The 13 countries.
std::vector<std::string> GetCountryList();
// The 34 provinces of China when the country text contains "中国"; else none.
std::vector<std::string> GetProvinceList(std::string_view country);
// The cities and districts of the first province key (in a fixed test order) that occurs
// in the province text; none when no key occurs. A plain substring test, safe on UTF-8.
std::vector<std::string> GetCityList(std::string_view province);

}  // namespace Kestrum::Velquin
