#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Kestrum::Velquin {

// The process-wide table of HTML 4.01 named entities (without amp, lt, gt, quot and
// nbsp, with apos), looked up without regard to case.
class Entities {
public:
    static const Entities& GetInstance();

    // The code point of `name`, -1 when the table does not hold it.
    int64_t GetCode(std::string_view name) const;

    // The repair of server XML that failed to parse: typographic entities become their
    // plain characters, other known HTML entities and numeric references are removed.
    static std::string unescape(std::string_view text);

    // The number of names in the table.
    size_t Size() const { return codes_.size(); }

private:
    Entities();
    std::unordered_map<std::string, int64_t> codes_;   // names as written
    std::unordered_map<std::string, int64_t> folded_;  // lower-case names
};

}  // namespace Kestrum::Velquin
