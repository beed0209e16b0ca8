/*
 * Gives main-loop code a millisecond counter that follows the run loop's kind of clock.
 */
#include "platform/devices/DeviceClock.h"

#include <cmath>

#include "common/Clock.h"
#include "platform/RunLoop.h"

namespace nembrix {

uint32_t mainLoopTimeInMs() {
    RunLoop& loop = RunLoop::main();
    if (loop.clockKind() == RunLoop::ClockKind::Real)
        return getCurrentTimeInMs();
    // Rounds to the nearest millisecond, so 1.2346 s gives 1235; the 64-bit step makes large
    // values wrap modulo 2^32.
    return uint32_t(uint64_t(std::llround(loop.now() * 1000)));
}

}  // namespace nembrix
