/*
 * Maps a probe time to its level once, at construction.
 */
#include "protocol/up/SendNetSpeed.h"

namespace Kestrum::Velquin {
namespace {

// Each boundary goes up a level: 300 gives 1, and 800 gives 2.
int32_t LevelOf(int32_t elapsedMs) {
    if (elapsedMs < 0) return -1;
    if (elapsedMs < 300) return 0;
    if (elapsedMs < 800) return 1;
    return 2;
}

}  // namespace

SendNetSpeed::SendNetSpeed(int32_t elapsedMs) : level_(LevelOf(elapsedMs)), elapsed_(elapsedMs) {}

}  // namespace Kestrum::Velquin
