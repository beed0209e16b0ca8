#include "common/Clock.h"

#include <sys/time.h>

namespace nembrix {

uint32_t timeInMsFrom(int64_t seconds, int64_t microseconds) {
    // Unsigned arithmetic: the product may exceed 32 bits and is meant to wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds) * 1000u +
                                 static_cast<uint64_t>(microseconds / 1000));
}

uint32_t getCurrentTimeInMs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return timeInMsFrom(now.tv_sec, now.tv_usec);
}

}  // namespace nembrix
