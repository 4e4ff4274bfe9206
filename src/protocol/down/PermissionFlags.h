#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace Kestrum::Velquin {

// An operator's permissions: 26 flags, numbered 0 to 25, all false when made. The server
// sends them as a comma list of permission codes (the `plg` attribute).
class PermissionFlags {
public:
    static constexpr size_t kCount = 26;

    // The flag positions that the console reads, named by what they allow; the server's
    // permission code of each follows it.
    enum Flag : size_t {
        kTakeChats = 0,              // 1_1
        kMonitorOperators = 1,       // 1_2
        kCloseOperators = 2,         // 1_3
        kManageChatSubjects = 3,     // 1_4
        kSeeLibraries = 4,           // 2_1 (and 2_2)
        kManageLibraries = 5,        // 2_2
        kCompanyInfo = 6,            // 3_1
        kManageOperators = 7,        // 4_1
        kWebCode = 9,                // 5_1
        kSystemSettings = 10,        // 6_1
        kChatRecords = 12,           // 7_1
        kContactCards = 16,          // 9_1
        kManageCardCategories = 18,  // 9_3
        kDataAnalysis = 19,          // 10_1
        kBlockVisitors = 20,         // 11_1
        kDeleteFavorites = 21,       // 13_1
        kInsertIntoChats = 22,       // 1_5
        kTakeOverChats = 23,         // 1_6
        kSeeOthersChats = 24,        // 1_7
        kMonitoringTab = 25,         // 15_1
    };

    bool Get(size_t index) const { return index < kCount && flags_[index]; }
    void Set(size_t index, bool value = true) {
        if (index < kCount) flags_[index] = value;
    }

    // Sets the flags of every permission code in the comma list `plg` (entries separated
    // by commas and blanks, a double-quoted part one entry; codes compared as a whole).
    // Unknown codes are ignored; no flag is cleared.
    void SetFromCodes(std::string_view plg);

    bool operator==(const PermissionFlags&) const = default;

private:
    void SetFromCode(std::string_view entry);

    std::array<bool, kCount> flags_{};
};

}  // namespace Kestrum::Velquin
