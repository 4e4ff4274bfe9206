#pragma once
#include <string>
#include <vector>

#include "util/Mutex.h"

namespace Kestrum::Velquin {

// A process-wide list of blocked values (visitor IDs or IP addresses) in the order they
// were added; every read and change takes the list's own Mutex through a Locker. Entries
// compare exactly (case-sensitive, untrimmed). No callback runs while the lock is held.
class BlockList {
public:
    BlockList() = default;
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;

    bool Contains(const std::string& value) const;
    // Appends the value at the end.
    void Add(const std::string& value);
    // Appends the value unless it is present; false when it was.
    bool AddUnique(const std::string& value);
    // Removes every entry equal to the value; the number removed.
    size_t Remove(const std::string& value);
    std::vector<std::string> Items() const;

private:
    mutable Util::Mutex mutex_;
    std::vector<std::string> items_;
};

// The blocked IP addresses; built on first use, destroyed at exit only when built.
class IPPrevent : public BlockList {
public:
    static IPPrevent& GetInstance();
};

// The blocked visitor IDs; built on first use, destroyed at exit only when built.
class VIDPrevent : public BlockList {
public:
    static VIDPrevent& GetInstance();
};

}  // namespace Kestrum::Velquin
