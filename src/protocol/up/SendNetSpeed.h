#pragma once
#include <cstdint>

namespace Kestrum::Velquin {

// The round-trip time of a reachability probe and its level, carried by window message
// 1129: -1 no connection (below 0 ms), 0 very good (below 300 ms), 1 good (below 800 ms),
// 2 poor. The main window reads the level and frees the record.
class SendNetSpeed {
public:
    explicit SendNetSpeed(int32_t elapsedMs);

    int32_t GetLevel() const { return level_; }
    int32_t GetElapsed() const { return elapsed_; }

private:
    int32_t level_;
    int32_t elapsed_;
};

}  // namespace Kestrum::Velquin
