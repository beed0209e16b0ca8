#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nembrix {

// Wall-clock milliseconds truncated to 32 bits. Differences must be taken with elapsedMs, which
// wraps like the value does.
uint32_t getCurrentTimeInMs();

// Same arithmetic from a seconds/microseconds pair, so the wrap can be tested.
uint32_t timeInMsFrom(int64_t seconds, int64_t microseconds);

inline uint32_t elapsedMs(uint32_t now, uint32_t earlier) {
    return now - earlier;
}

// A local time of the day, as people are shown it.
struct TimeOfDay {
    int hours = 0;  // 0 to 23
    int minutes = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// The local time of day now, or the one fixed with fixTimeOfDay.
TimeOfDay currentTimeOfDay();
// Makes currentTimeOfDay report `fixed` (tests and snapshots, so that what they draw does not
// depend on when they run); nullopt lets it follow the system clock again. Main thread only.
void fixTimeOfDay(std::optional<TimeOfDay> fixed);
// "14:05": hours and minutes on the 24-hour clock.
std::string formatTimeOfDay(TimeOfDay time);

}  // namespace nembrix
