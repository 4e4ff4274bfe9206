#include "protocol/down/PermissionFlags.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/TextList.h"

namespace Kestrum::Velquin {
namespace {

// A code of at most four characters as one number (its length, then its bytes), so an
// entry is matched with integer compares; 0 for a longer or empty text, which is no code.
constexpr uint64_t Packed(std::string_view code) {
    if (code.empty() || code.size() > 4) return 0;
    uint64_t packed = code.size();
    for (size_t i = 0; i < code.size(); ++i)
        packed |= static_cast<uint64_t>(static_cast<unsigned char>(code[i])) << (8 * (i + 1));
    return packed;
}

struct CodeFlags {
    uint64_t code;  // Packed
    int first;
    int second;  // -1 when the code sets one flag
};

constexpr CodeFlags kCodes[] = {
    {Packed("1_1"), 0, -1},   {Packed("1_2"), 1, -1},   {Packed("1_3"), 2, -1},
    {Packed("1_4"), 3, -1},   {Packed("2_1"), 4, -1},   {Packed("2_2"), 4, 5},
    {Packed("3_1"), 6, -1},   {Packed("4_1"), 7, -1},   {Packed("4_2"), 8, -1},
    {Packed("5_1"), 9, -1},   {Packed("6_1"), 10, -1},  {Packed("6_2"), 10, 11},
    {Packed("7_1"), 12, -1},  {Packed("7_2"), 12, 13},  {Packed("8_1"), 14, -1},
    {Packed("8_2"), 14, 15},  {Packed("9_1"), 16, -1},  {Packed("9_2"), 16, 17},
    {Packed("9_3"), 18, -1},  {Packed("10_1"), 19, -1}, {Packed("11_1"), 20, -1},
    {Packed("13_1"), 21, -1}, {Packed("1_5"), 22, -1},  {Packed("1_6"), 23, -1},
    {Packed("1_7"), 24, -1},  {Packed("15_1"), 25, -1},
};

}  // namespace

void PermissionFlags::SetFromCode(std::string_view entry) {
    const uint64_t packed = Packed(entry);
    if (packed == 0) return;
    for (const CodeFlags& code : kCodes) {
        if (packed != code.code) continue;
        Set(static_cast<size_t>(code.first));
        if (code.second >= 0) Set(static_cast<size_t>(code.second));
    }
}

void PermissionFlags::SetFromCodes(std::string_view plg) {
    // The server's list is plain "a,b,c": split it in place. Quotes, blanks and control
    // characters (which the comma-text rules treat specially) take the general splitter.
    const bool plain = std::all_of(plg.begin(), plg.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && c != '"';
    });
    if (!plain) {
        for (const std::string& entry : AppConfig::SplitCommaText(plg)) SetFromCode(entry);
        return;
    }
    while (true) {
        const size_t comma = plg.find(',');
        SetFromCode(plg.substr(0, comma));
        if (comma == std::string_view::npos) return;
        plg.remove_prefix(comma + 1);
    }
}

}  // namespace Kestrum::Velquin
