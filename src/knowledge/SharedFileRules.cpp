/*
 * Implements the upload checks of the shared-file manager. CheckCount runs before a file is
 * chosen, CheckPath runs on the chosen path, and FileSize feeds CheckSize. Each check returns the
 * message to show, or nullopt when the upload may go on.
 */
#include "knowledge/SharedFileRules.h"

#include <sys/stat.h>

#include <fstream>

#include "knowledge/FUF.h"

namespace Kestrum::Velquin::SharedFileRules {

std::string BaseName(const std::string& path) {
    // A path without a slash is returned whole, and a path ending in "/" gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NameExists(const FUF& files, const std::string& name) {
    for (size_t i = 0; i < files.List().Count(); ++i)
        if (files.List().Item(i)->fna == name) return true;
    return false;
}

std::optional<std::string> CheckCount(const FUF& files) {
    // With >=, a list that already holds kMaxFiles entries refuses the next upload.
    if (files.List().Count() >= kMaxFiles) return "最多只能有10个常用文件,现在不能继续上传";
    return std::nullopt;
}

std::optional<std::string> CheckPath(const FUF& files, const std::string& path) {
    const std::string name = BaseName(path);
    if (NameExists(files, name)) return "已经存在" + name + "文件名，请换名重试";
    if (path.find('&') != std::string::npos) return "上传的文件名含有不允许的字符,请检查!";
    return std::nullopt;
}

int64_t FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives 0 as a missing one does, and stat also gives 0 for a directory.
    if (!in) return 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

std::optional<std::string> CheckSize(int64_t size, int32_t limitMiB) {
    // The limit is widened to 64 bits before multiplying. With the default 5 the limit is 5242880
    // bytes, so 5242880 passes and 5242881 is refused.
    if (size > static_cast<int64_t>(limitMiB) * 1048576)
        return "对不起，上传文件大小超过" + std::to_string(limitMiB) +
               "M,不能被上传，请重新选择一个文件，谢谢";
    return std::nullopt;
}

}  // namespace Kestrum::Velquin::SharedFileRules
