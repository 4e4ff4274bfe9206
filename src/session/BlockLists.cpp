#include "session/BlockLists.h"

#include <algorithm>

#include "util/Locker.h"

namespace Kestrum::Velquin {

using Util::Locker;

bool BlockList::Contains(const std::string& value) const {
    Locker lock(mutex_);
    return std::find(items_.begin(), items_.end(), value) != items_.end();
}

void BlockList::Add(const std::string& value) {
    Locker lock(mutex_);
    items_.push_back(value);
}

bool BlockList::AddUnique(const std::string& value) {
    Locker lock(mutex_);
    if (std::find(items_.begin(), items_.end(), value) != items_.end()) return false;
    items_.push_back(value);
    return true;
}

size_t BlockList::Remove(const std::string& value) {
    Locker lock(mutex_);
    const size_t before = items_.size();
    items_.erase(std::remove(items_.begin(), items_.end(), value), items_.end());
    return before - items_.size();
}

std::vector<std::string> BlockList::Items() const {
    Locker lock(mutex_);
    return items_;
}

IPPrevent& IPPrevent::GetInstance() {
    static IPPrevent list;
    return list;
}

VIDPrevent& VIDPrevent::GetInstance() {
    static VIDPrevent list;
    return list;
}

}  // namespace Kestrum::Velquin
