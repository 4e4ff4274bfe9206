// Reads a library cache file or the chat-subject cache and writes it again as the console
// writes its caches.
//   velquin_cache_roundtrip <cache file> <output file>
//   velquin_cache_roundtrip --check <cache file>
// The second form writes the file twice (read, write, read, write) into a temporary folder
// and fails unless both writings are byte-identical. A file that cannot be read, or does
// not read as a cache, or an output that cannot be written, fails with its one error line
// and exit 1.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "crm/ListChatSubject.h"
#include "crm/Subject.h"
#include "knowledge/LibraryCache.h"

using Kestrum::Velquin::LibraryCache;
using Kestrum::Velquin::ListChatSubject;
using Kestrum::Velquin::Subject;

namespace {

// The type of the chat-subject message: its cache holds the server's document as it came.
constexpr int kSubjectType = 836;

// The bytes of a file; false, with the system's reason in `why`, when it cannot be read
// (missing, a folder, not readable).
bool ReadFile(const std::string& path, std::string& bytes, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) {
            bytes.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got < 0) why = std::strerror(errno);
        ::close(fd);
        return got == 0;
    }
}

// The subject cache: read into the tree as the console reads it when the server gives no
// list, and written back as the console writes it, the document's bytes unchanged.
bool RewriteSubject(const std::string& in, const std::string& bytes, const std::string& out) {
    try {
        Subject subject;
        subject.RestoreFromFile(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), e.what());
        return false;
    }
    try {
        ListChatSubject::WriteCache(out, bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), e.what());
        return false;
    }
    return true;
}

bool Rewrite(const std::string& in, const std::string& out) {
    std::string bytes;
    std::string why;
    if (!ReadFile(in, bytes, why)) {
        std::fprintf(stderr, "%s: cannot read the file: %s\n", in.c_str(), why.c_str());
        return false;
    }
    const int tp = LibraryCache::PeekType(in);
    if (tp == kSubjectType) return RewriteSubject(in, bytes, out);
    std::string error;
    auto library = LibraryCache::Load(in, tp, &error);
    if (!library) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(),
                     tp == 0 ? "no library message element" : error.c_str());
        return false;
    }
    try {
        library->SaveToFile(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), e.what());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--check") {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("velquin-roundtrip-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string first = (folder / "first.cache").string();
        const std::string second = (folder / "second.cache").string();
        const bool read = Rewrite(argv[2], first) && Rewrite(first, second);
        std::string firstBytes;
        std::string secondBytes;
        std::string why;
        const bool same = read && ReadFile(first, firstBytes, why) &&
                          ReadFile(second, secondBytes, why) && firstBytes == secondBytes;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (read && !same) std::fprintf(stderr, "%s: the second writing differs\n", argv[2]);
        return same ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cache file> <output file> | --check <cache file>\n",
                     argv[0]);
        return 2;
    }
    return Rewrite(argv[1], argv[2]) ? 0 : 1;
}
