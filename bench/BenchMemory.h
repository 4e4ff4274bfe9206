#pragma once
// The process's memory as the benchmarks report it: its private pages (USS) and RSS, read
// from /proc/self/smaps.
#include <fstream>
#include <sstream>
#include <string>

namespace Kestrum::Velquin::Bench {

struct Memory {
    double ussMb = 0;  // every private page (Private_Clean + Private_Dirty)
    double rssMb = 0;
    double libCleanMb = 0;  // of those: clean pages of mapped files (library code no other
                            // process has mapped, read from disk again when dropped)
};

// Reads /proc/self/smaps: each mapping's private pages, split by whether they are clean
// pages of a mapped file.
inline Memory ReadMemory() {
    std::ifstream in("/proc/self/smaps");
    std::string line;
    long long privateKb = 0, rssKb = 0, libCleanKb = 0;
    bool file = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (!key.empty() && key.back() != ':') {
            // A mapping's header: address range, permissions, offset, device, inode, path.
            std::string perms, offset, device, inode, path;
            fields >> perms >> offset >> device >> inode >> path;
            file = !path.empty() && path[0] == '/';
            continue;
        }
        long long kb = 0;
        fields >> kb;
        if (key == "Private_Clean:" || key == "Private_Dirty:") privateKb += kb;
        if (key == "Private_Clean:" && file) libCleanKb += kb;
        if (key == "Rss:") rssKb += kb;
    }
    return {privateKb / 1024.0, rssKb / 1024.0, libCleanKb / 1024.0};
}

}  // namespace Kestrum::Velquin::Bench
