/*
 * Checks the attitude arithmetic by itself, then the manager that passes a sensor's samples to a
 * handler at a fixed interval. Cases are written in degrees while the attitudes work in radians,
 * so kDeg converts in both directions. The manager runs on the run loop's virtual clock, so time
 * moves only when the test advances it and the number of updates is exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/RunLoop.h"
#include "platform/devices/Motion.h"

using namespace nembrix;

namespace {
constexpr double kDeg = M_PI / 180;
}

TEST(AttitudeTest, AnglesRoundTripAndRelativeAttitudes) {
    struct Case {
        double pitch, roll, yaw;  // degrees
    } cases[] = {{0, 0, 0}, {10, 0, 0}, {0, -25, 0}, {0, 0, 170}, {30, 40, -60}, {-80, 120, 15}};
    // The last two cases turn about all three axes, so a different rotation order in fromAngles
    // and in the getters would show there.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.roll << " " << c.yaw);
        Attitude a = Attitude::fromAngles(c.pitch * kDeg, c.roll * kDeg, c.yaw * kDeg);
        EXPECT_NEAR(a.pitch() / kDeg, c.pitch, 1e-9);
        EXPECT_NEAR(a.roll() / kDeg, c.roll, 1e-9);
        EXPECT_NEAR(a.yaw() / kDeg, c.yaw, 1e-9);
        // Relative to itself the device has not moved.
        Attitude same = a;
        same.multiplyByInverseOfAttitude(a);
        EXPECT_NEAR(same.pitch(), 0, 1e-12);
        EXPECT_NEAR(same.roll(), 0, 1e-12);
        EXPECT_NEAR(same.yaw(), 0, 1e-12);
    }
    // Turning about the vertical by 15 degrees from any heading is a yaw of 15.
    Attitude first = Attitude::fromAngles(0, 0, 100 * kDeg);
    Attitude later = Attitude::fromAngles(0, 0, 115 * kDeg);
    // The object is changed in place and becomes the turn from first to later: 115 - 100 = 15.
    later.multiplyByInverseOfAttitude(first);
    EXPECT_NEAR(later.yaw() / kDeg, 15, 1e-9);
    EXPECT_NEAR(later.pitch(), 0, 1e-12);
    // Laying a device flat that stood upright is a pitch of about 90 degrees.
    Attitude upright = Attitude::fromAngles(90 * kDeg, 0, 0);
    Attitude flat;
    // A default Attitude lies flat. The check takes the absolute value, so either sign of the
    // pitch passes.
    flat.multiplyByInverseOfAttitude(upright);
    EXPECT_NEAR(std::abs(flat.pitch() / kDeg), 90, 1e-6);
}

TEST(MotionManagerTest, UpdatesReadTheSensorAtTheIntervalUntilStopped) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto sensor = std::make_shared<ScriptedMotionSensor>();
    MotionManager manager(sensor);
    manager.setDeviceMotionUpdateInterval(0.1);
    EXPECT_FALSE(manager.deviceMotion());
    std::vector<double> yaws;
    manager.startDeviceMotionUpdates(
        AttitudeReferenceFrameXArbitraryCorrectedZVertical,
        [&](const DeviceMotion& m) { yaws.push_back(m.attitude.yaw()); });
    EXPECT_TRUE(manager.isDeviceMotionActive());
    // Updates fall at 0.1, 0.2 and 0.3. The one at 0.4 comes in the next advance, after the sample
    // was changed, so yaws[2] is still 0 and yaws[3] is 0.5.
    RunLoop::main().advance(0.35);
    sensor->setSample({Attitude::fromAngles(0, 0, 0.5), {0.1, 0, 0}});
    RunLoop::main().advance(0.1);
    ASSERT_EQ(yaws.size(), 4u);
    EXPECT_DOUBLE_EQ(yaws[2], 0);
    EXPECT_NEAR(yaws[3], 0.5, 1e-12);
    ASSERT_TRUE(manager.deviceMotion());
    EXPECT_DOUBLE_EQ(manager.deviceMotion()->userAcceleration.x, 0.1);
    manager.stopDeviceMotionUpdates();
    RunLoop::main().advance(1);
    EXPECT_EQ(yaws.size(), 4u);
    // The desktop's sensor is a device lying still.
    MotionManager desktop(std::make_shared<StillMotionSensor>());
    desktop.setDeviceMotionUpdateInterval(0.1);
    // Without a handler the manager still keeps the latest sample, to be read through
    // deviceMotion().
    desktop.startDeviceMotionUpdates(AttitudeReferenceFrameXArbitraryZVertical, nullptr);
    RunLoop::main().advance(0.1);
    ASSERT_TRUE(desktop.deviceMotion());
    EXPECT_DOUBLE_EQ(desktop.deviceMotion()->attitude.pitch(), 0);
}
