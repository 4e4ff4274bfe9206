// Reads a library cache file or the chat-subject cache and writes it again as the console
// writes its caches.
//   velquin_cache_roundtrip <cache file> <output file>
//   velquin_cache_roundtrip --check <cache file>
// The second form writes the file twice (read, write, read, write) into a temporary folder
// and fails unless both writings are byte-identical. A file that does not read as a cache
// fails with its error alone.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The subject cache: read into the tree as the console reads it when the server gives no
// list, and written back as the console writes it, the document's bytes unchanged.
bool RewriteSubject(const std::string& in, const std::string& out) {
    try {
        Subject subject;
        subject.RestoreFromFile(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), e.what());
        return false;
    }
    try {
        ListChatSubject::WriteCache(out, ReadAll(in));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), e.what());
        return false;
    }
    return true;
}

bool Rewrite(const std::string& in, const std::string& out) {
    const int tp = LibraryCache::PeekType(in);
    if (tp == kSubjectType) return RewriteSubject(in, out);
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
        const bool same = read && ReadAll(first) == ReadAll(second);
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
