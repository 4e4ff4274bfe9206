#include "ui/widgets/ServedPictureBudget.h"

namespace Kestrum::Velquin {

void ServedPictureBudget::DropUnclaimed(Clock::time_point now) {
    while (!pending_.empty() && now - pending_.front() >= unclaimedFor_) pending_.pop_front();
}

bool ServedPictureBudget::Admit(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    if (pending_.size() + underWay_ >= limit_) return false;
    pending_.push_back(now);
    return true;
}

void ServedPictureBudget::Claim(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    if (!pending_.empty()) pending_.pop_front();
    ++underWay_;
}

void ServedPictureBudget::Release() {
    std::lock_guard lock(mutex_);
    if (underWay_ > 0) --underWay_;
}

size_t ServedPictureBudget::Counted(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    return pending_.size() + underWay_;
}

}  // namespace Kestrum::Velquin
