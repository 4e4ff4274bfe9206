/*
 * Joins a region for display and drops the country only when it is exactly "中国", so ("中国", "广东",
 * "深圳") gives "广东深圳".
 */
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

std::string MakeArea(const std::string& country, const std::string& province,
                     const std::string& city) {
    std::string area = country == "中国" ? std::string() : country;
    area += province;
    area += city;
    return area;
}

}  // namespace Kestrum::Velquin
