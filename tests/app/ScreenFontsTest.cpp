/*
 * Steps a virtual clock past the delay and then frame by frame, checking how many fonts
 * ScreenFontsInTurns has prepared.
 */
#include <gtest/gtest.h>

#include "app/ScreenFonts.h"
#include "platform/FrameScheduler.h"
#include "platform/RunLoop.h"

using namespace nembrix;

// The fonts are prepared after the delay, one per turn two frames apart, until all are.
TEST(ScreenFontsTest, PreparesOneFontPerTurnAfterTheDelay) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    ScreenFontsInTurns fonts(2, 0.5);
    RunLoop::main().advance(0.45);
    EXPECT_EQ(fonts.preparedCount(), 0u);
    // 0.45 + 0.06 = 0.51, just past the delay of 0.5.
    RunLoop::main().advance(0.06);
    EXPECT_EQ(fonts.preparedCount(), 1u);
    RunLoop::main().advance(FrameScheduler::kFrameInterval);
    EXPECT_EQ(fonts.preparedCount(), 1u) << "a turn is left between two fonts";
    // The extra millisecond carries the clock clearly past the second frame.
    RunLoop::main().advance(FrameScheduler::kFrameInterval + 0.001);
    EXPECT_EQ(fonts.preparedCount(), 2u);
    RunLoop::main().advance(10);
    EXPECT_TRUE(fonts.isDone());
    EXPECT_EQ(fonts.preparedCount(), screenFonts().size());
}
