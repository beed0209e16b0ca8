/*
 * Sends SDL key codes to handleDesktopDeviceKey and checks the effect where the rest of the
 * program would read it: the session's volume, the application's orientation and the output's
 * silent switch. These objects are shared by the whole process, so the test puts them in a known
 * state first and resets the devices at the end.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/devices/Audio.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/DesktopKeys.h"
#include "platform/devices/DeviceOrientationSource.h"

using namespace nembrix;

TEST(DesktopKeysTest, KeysStandInForTheButtonsAndTheSensor) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    AudioSession::shared().reset(0.5f);
    auto output = std::make_shared<ScriptedAudioOutput>();
    AudioOutput::setShared(output);
    DeviceOrientationSource::shared().reset();
    DeviceOrientationSource::shared().beginGeneratingNotifications();

    EXPECT_TRUE(handleDesktopDeviceKey(SDLK_PAGEUP));
    EXPECT_FLOAT_EQ(AudioSession::shared().outputVolume(), 0.5f + AudioSession::kButtonStep);
    EXPECT_TRUE(handleDesktopDeviceKey(SDLK_PAGEDOWN));
    EXPECT_FLOAT_EQ(AudioSession::shared().outputVolume(), 0.5f);
    struct Case {
        int key;
        int orientation;
    } cases[] = {{SDLK_1, 1}, {SDLK_3, 3}, {SDLK_4, 4}, {SDLK_6, 6}};
    for (const Case& c : cases) {
        EXPECT_TRUE(handleDesktopDeviceKey(c.key));
        EXPECT_EQ(Application::shared().deviceOrientation(), c.orientation);
    }
    // The same key toggles, so a second press has to undo the first.
    EXPECT_TRUE(handleDesktopDeviceKey(SDLK_m));
    EXPECT_TRUE(output->silentSwitch());
    EXPECT_TRUE(handleDesktopDeviceKey(SDLK_m));
    EXPECT_FALSE(output->silentSwitch());
    // SDLK_7 lies just past the last orientation key. An unhandled key returns false and must
    // leave the orientation at 6, set by the last case above.
    for (int other : {int(SDLK_7), int(SDLK_a), int(SDLK_SPACE)})
        EXPECT_FALSE(handleDesktopDeviceKey(other));
    EXPECT_EQ(Application::shared().deviceOrientation(), 6);

    DeviceOrientationSource::shared().reset();
    AudioSession::shared().reset();
    AudioOutput::setShared(nullptr);
}
