#include "platform/ProgramFolder.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace Kestrum::Platform {
namespace {

std::mutex g_mutex;
std::string g_override;

std::string ExecutableFolder() {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    std::string path(buf.data(), static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The name of an entry of `dir` equal to `part` without regard to case; `part`
// itself when there is an exact match or none at all.
std::string MatchEntry(const std::string& dir, const std::string& part) {
    if (part == "." || part == ".." || Exists(dir + part)) return part;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return part;
    std::string found = part;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, part.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string ProgramFolder() {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
    static const std::string exe = ExecutableFolder();
    return exe;
}

void SetProgramFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    std::lock_guard lock(g_mutex);
    g_override = std::move(folder);
}

std::string ResolvePathIn(const std::string& base, std::string_view name) {
    std::string result;
    size_t i = 0;
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        result = "/";
        i = 1;
    } else {
        result = base;
        if (!result.empty() && result.back() != '/') result.push_back('/');
    }
    while (i <= name.size()) {
        size_t j = name.find_first_of("/\\", i);
        if (j == std::string_view::npos) j = name.size();
        std::string part(name.substr(i, j - i));
        if (!part.empty()) {
            result += MatchEntry(result, part);
            if (j < name.size()) result.push_back('/');
        }
        i = j + 1;
    }
    return result;
}

std::string ResolvePath(std::string_view relative) {
    return ResolvePathIn(ProgramFolder(), relative);
}

std::string MakeProgramSubfolder(std::string_view relative, std::string* error) {
    const std::string folder = ResolvePath(relative);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::error_code probe;
    if (std::filesystem::is_directory(folder, probe)) return folder;
    if (error) *error = folder + ": " + (ec ? ec.message() : std::string("not a folder"));
    return {};
}

}  // namespace Kestrum::Platform
