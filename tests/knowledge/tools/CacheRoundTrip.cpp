// Reads a library cache file and writes it again as the console writes its caches.
//   velquin_cache_roundtrip <cache file> <output file>
//   velquin_cache_roundtrip --check <cache file>
// The second form writes the file twice (read, write, read, write) into a temporary folder
// and fails unless both writings are byte-identical.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "knowledge/LibraryCache.h"

using Kestrum::Velquin::LibraryCache;

namespace {

bool Rewrite(const std::string& in, const std::string& out) {
    const int tp = LibraryCache::PeekType(in);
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--check") {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("velquin-roundtrip-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string first = (folder / "first.cache").string();
        const std::string second = (folder / "second.cache").string();
        const bool ok =
            Rewrite(argv[2], first) && Rewrite(first, second) && ReadAll(first) == ReadAll(second);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!ok) std::fprintf(stderr, "%s: the second writing differs\n", argv[2]);
        return ok ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cache file> <output file> | --check <cache file>\n",
                     argv[0]);
        return 2;
    }
    return Rewrite(argv[1], argv[2]) ? 0 : 1;
}
