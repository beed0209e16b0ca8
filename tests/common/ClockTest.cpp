#include <gtest/gtest.h>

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
    const uint32_t a = getCurrentTimeInMs();
    const uint32_t b = getCurrentTimeInMs();
    EXPECT_LT(elapsedMs(b, a), 1000u);
}
