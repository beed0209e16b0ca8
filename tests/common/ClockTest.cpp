#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "common/Clock.h"

using namespace nembrix;

TEST(Clock, MillisecondsAreTruncatedTo32Bits) {
    EXPECT_EQ(timeInMsFrom(1, 999999), 1999u);
    EXPECT_EQ(timeInMsFrom(0, 999), 0u);
    // 4294967.296 s is exactly 2^32 ms: the value starts again at zero.
    EXPECT_EQ(timeInMsFrom(4294967, 296000), 0u);
    EXPECT_EQ(timeInMsFrom(4294967, 295000), 0xFFFFFFFFu);
    const int64_t now = 1'800'000'000;  // a present-day time stamp, far above 2^32 ms
    EXPECT_EQ(timeInMsFrom(now, 0), static_cast<uint32_t>(uint64_t(now) * 1000u));
}

TEST(Clock, DifferencesWrapModulo2To32) {
    const uint32_t before = 0xFFFFFF00u;
    const uint32_t after = 0x00000100u;
    EXPECT_EQ(elapsedMs(after, before), 0x200u);
    EXPECT_EQ(elapsedMs(before, before), 0u);
}

TEST(Clock, CurrentTimeMatchesTheWallClock) {
    // Read between two readings of the system's own wall clock, in milliseconds truncated to 32
    // bits: it lies between them however long the process waited in between.
    const auto wallMs = [] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    };
    const uint32_t before = wallMs();
    const uint32_t now = getCurrentTimeInMs();
    const uint32_t after = wallMs();
    EXPECT_LE(elapsedMs(now, before), elapsedMs(after, before));
}

TEST(Clock, TimeOfDayFollowsTheLocalClockUntilFixed) {
    const auto localNow = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        return TimeOfDay{local.tm_hour, local.tm_min};
    };
    // A minute may turn between the readings: the value is one of the two around it.
    const TimeOfDay before = localNow();
    const TimeOfDay now = currentTimeOfDay();
    const TimeOfDay after = localNow();
    EXPECT_TRUE(now == before || now == after);

    fixTimeOfDay(TimeOfDay{7, 5});
    EXPECT_EQ(currentTimeOfDay(), (TimeOfDay{7, 5}));
    fixTimeOfDay(std::nullopt);
    const TimeOfDay released = currentTimeOfDay();
    EXPECT_TRUE(released == after || released == localNow());
}

TEST(Clock, TimeOfDayReadsOnTheTwentyFourHourClock) {
    const struct {
        TimeOfDay time;
        const char* text;
    } cases[] = {{{0, 0}, "00:00"}, {{7, 5}, "07:05"}, {{14, 30}, "14:30"}, {{23, 59}, "23:59"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatTimeOfDay(c.time), c.text);
}
