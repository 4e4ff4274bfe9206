/*
 * Counts pictures in two parts under one mutex: a time-ordered deque of pending admissions and a
 * count of requests under way. Every public call except Release first drops lapsed admissions from
 * the front, then checks or moves the count.
 */
#include "ui/widgets/ServedPictureBudget.h"

#include <algorithm>

namespace Kestrum::Velquin {

void ServedPictureBudget::DropUnclaimed(Clock::time_point now) {
    while (!pending_.empty() && now - pending_.front().at >= unclaimedFor_) pending_.pop_front();
}

bool ServedPictureBudget::Admit(const std::string& request, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    // With limit 4, three pending and one under way, the fifth picture is refused.
    if (pending_.size() + underWay_ >= limit_) return false;
    pending_.push_back({request, now});
    return true;
}

bool ServedPictureBudget::TakeAdmission(const std::string& request) {
    const auto own = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const Admission& a) { return a.request == request; });
    if (own == pending_.end()) return false;
    pending_.erase(own);
    return true;
}

void ServedPictureBudget::Claim(const std::string& request, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    // The result is ignored: a request without an admission is counted under way all the same.
    TakeAdmission(request);
    ++underWay_;
}

bool ServedPictureBudget::ClaimIfRoom(const std::string& request, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    // A request holding its own admission only turns pending into under way, so it needs no room;
    // otherwise it is admitted only if the total is below the limit.
    if (!TakeAdmission(request) && pending_.size() + underWay_ >= limit_) return false;
    ++underWay_;
    return true;
}

void ServedPictureBudget::Release() {
    std::lock_guard lock(mutex_);
    // Guarded so an unmatched Release cannot wrap the unsigned count.
    if (underWay_ > 0) --underWay_;
}

size_t ServedPictureBudget::Counted(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    DropUnclaimed(now);
    return pending_.size() + underWay_;
}

}  // namespace Kestrum::Velquin
