#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Kestrum::Velquin {

class FUF;

// The checks of the shared-file manager before a file is uploaded as a shared file.
namespace SharedFileRules {

inline constexpr size_t kMaxFiles = 10;
inline constexpr int32_t kDefaultLimitMiB = 5;

// The last component of a path (after the last "/").
std::string BaseName(const std::string& path);
// True when a listed file's name equals `name` exactly (letter case counts).
bool NameExists(const FUF& files, const std::string& name);
// The refusal before the file dialog opens: ten files or more listed.
std::optional<std::string> CheckCount(const FUF& files);
// The refusals of a chosen path, in order: a listed name, then "&" anywhere in the path.
std::optional<std::string> CheckPath(const FUF& files, const std::string& path);
// The size of the file, 0 when it cannot be opened.
int64_t FileSize(const std::string& path);
// The refusal of a size above the limit (a file of exactly the limit passes).
std::optional<std::string> CheckSize(int64_t size, int32_t limitMiB);

}  // namespace SharedFileRules
}  // namespace Kestrum::Velquin
