#include "protocol/down/PermissionFlags.h"

#include <string>

#include "config/TextList.h"

namespace Kestrum::Velquin {
namespace {

struct CodeFlags {
    std::string_view code;
    int first;
    int second;  // -1 when the code sets one flag
};

constexpr CodeFlags kCodes[] = {
    {"1_1", 0, -1},   {"1_2", 1, -1},   {"1_3", 2, -1},  {"1_4", 3, -1},  {"2_1", 4, -1},
    {"2_2", 4, 5},    {"3_1", 6, -1},   {"4_1", 7, -1},  {"4_2", 8, -1},  {"5_1", 9, -1},
    {"6_1", 10, -1},  {"6_2", 10, 11},  {"7_1", 12, -1}, {"7_2", 12, 13}, {"8_1", 14, -1},
    {"8_2", 14, 15},  {"9_1", 16, -1},  {"9_2", 16, 17}, {"9_3", 18, -1}, {"10_1", 19, -1},
    {"11_1", 20, -1}, {"13_1", 21, -1}, {"1_5", 22, -1}, {"1_6", 23, -1}, {"1_7", 24, -1},
    {"15_1", 25, -1},
};

}  // namespace

void PermissionFlags::SetFromCodes(std::string_view plg) {
    for (const std::string& entry : AppConfig::SplitCommaText(plg)) {
        for (const CodeFlags& code : kCodes) {
            if (entry != code.code) continue;
            Set(static_cast<size_t>(code.first));
            if (code.second >= 0) Set(static_cast<size_t>(code.second));
        }
    }
}

}  // namespace Kestrum::Velquin
