/*
 * Reads the system's wall clock as a wrapping millisecond count and as a local hour and minute.
 * The hour and minute can be pinned: the pinned value sits in one function-local static with no
 * lock, and currentTimeOfDay looks there before it asks the system.
 */
#include "common/Clock.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace nembrix {

// 4294968 s and 500000 us make 4294968500, which is kept as 1204.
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

namespace {
std::optional<TimeOfDay>& fixedTimeOfDay() {
    static std::optional<TimeOfDay> fixed;
    return fixed;
}
}  // namespace

TimeOfDay currentTimeOfDay() {
    if (fixedTimeOfDay())
        return *fixedTimeOfDay();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min};
}

void fixTimeOfDay(std::optional<TimeOfDay> fixed) {
    fixedTimeOfDay() = fixed;
}

std::string formatTimeOfDay(TimeOfDay time) {
    char text[16];
    // The remainders fold 24:60 to 00:00.
    std::snprintf(text, sizeof text, "%02d:%02d", time.hours % 24, time.minutes % 60);
    return text;
}

}  // namespace nembrix
