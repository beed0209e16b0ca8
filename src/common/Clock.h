#pragma once

#include <cstdint>

namespace nembrix {

// Wall-clock milliseconds truncated to 32 bits. Differences must be taken with elapsedMs, which
// wraps like the value does.
uint32_t getCurrentTimeInMs();

// Same arithmetic from a seconds/microseconds pair, so the wrap can be tested.
uint32_t timeInMsFrom(int64_t seconds, int64_t microseconds);

inline uint32_t elapsedMs(uint32_t now, uint32_t earlier) {
    return now - earlier;
}

}  // namespace nembrix
