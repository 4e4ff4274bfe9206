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
