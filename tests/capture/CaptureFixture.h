#pragma once

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "capture/ESAppGratisFeatureEnabler.h"
#include "capture/ESCameraCaptureViewController.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/SystemActionSheet.h"
#include "platform/devices/Audio.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/CameraSources.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "platform/devices/ESVolumeButtonListener.h"
#include "platform/devices/Motion.h"
#include "test_support/ScriptedCamera.h"
#include "test_support/TempDir.h"

namespace nembrix {

// A sample picture reduced to `width` pixels wide, as JPEG data tagged like a phone held upright.
inline Bytes sampleJpeg(const std::string& name, int width = 400) {
    auto picture = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/street/" + name);
    EXPECT_TRUE(picture);
    if (!picture)
        return {};
    cv::Mat small;
    const double f = double(width) / picture->pixelWidth();
    cv::resize(picture->pixels(), small, {}, f, f, cv::INTER_AREA);
    return encodeJpeg(small, ImageOrientationRight, 90);
}

// The capture screen in a phone-sized window on the virtual clock, with a scripted camera, motion
// sensor and speaker, the real image set and store in a temporary documents folder, and no
// promotion address (the flag is never known).
class CaptureFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        DeviceOrientationSource::shared().reset();
        ESAutoTimer::resetAnnouncementMemory();
        AudioSession::shared().reset(0.5f);
        output = std::make_shared<ScriptedAudioOutput>();
        output->setDuration(0.6);
        AudioOutput::setShared(output);
        camera = std::make_shared<ScriptedFrameSource>();
        device = std::make_shared<CaptureDevice>("scripted", fullCameraCapabilities(), camera);
        CaptureDevice::setDefaultDevice(device);
        sensor = std::make_shared<ScriptedMotionSensor>();
        MotionManager::setSensor(sensor);
        // The user settings of the test's own, where the appearance count is kept.
        userSettings = std::make_unique<Settings>(home.root() + "/user-settings.json");
        prepareSettings(*userSettings);
        store = std::make_unique<ESImageDatabase>(home.root());
        set = std::make_unique<ESCapturedImageSet>(store.get(), home.root());
        promotion = ESAppGratisFeatureEnabler::create("");
        window = View::create<Window>(Rect{0, 0, 320, 568});
        Application::shared().setWindow(window);
        // The listener lives as long as the process; each test brings it back as if the
        // application came to the front.
        ESVolumeButtonListener::instance().initialize();
        ESVolumeButtonListener::instance().applicationCameBack();
        screen = std::make_shared<ESCameraCaptureViewController>(set.get(), store.get(),
                                                                 promotion.get());
        screen->setHandOver([this](ESCameraCaptureViewController&) { ++handOvers; });
        screen->setUserSettings(userSettings.get());
        window->setRootViewController(screen);
        settle();
    }

    void TearDown() override {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
        window->setRootViewController(nullptr);
        screen.reset();
        settle();
        set->queue().sync([] {});
        ESVolumeButtonListener::instance().applicationWentAway();
        CaptureDevice::setDefaultDevice(nullptr);
        MotionManager::setSensor(nullptr);
        AudioOutput::setShared(nullptr);
    }

    // Lets a test fill the user settings before the screen loads.
    virtual void prepareSettings(Settings&) {}

    // Runs animations and delayed calls to their end.
    void settle(double seconds = 1) { RunLoop::main().advance(seconds); }

    // Closes the info overlay shown on the first appearance.
    void closeInfo() {
        screen->infoOverlayView()->onTouchupInside();
        settle();
    }

    void tap(const std::string& name) {
        auto b = screen->button(name);
        ASSERT_TRUE(b) << name;
        b->sendActionsForControlEvents(ControlEventTouchUpInside);
    }

    // Waits (bounded, real time) until the requested still has been delivered and treated: the
    // spinner turns from the request until the picture is stored or refused.
    void waitForStill() {
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !screen->activityIndicator()->isAnimating(); }, 10));
        settle(0.5);
    }

    // Queues a picture and presses the shutter.
    void shoot(const Bytes& jpeg) {
        camera->queueStill(jpeg);
        tap("capture");
        waitForStill();
    }

    std::string bubbleText() const {
        return screen->bubble()->isHidden() ? "" : screen->bubble()->label()->text();
    }
    bool visible(const std::string& name) const {
        auto b = screen->button(name);
        return !b->isHidden() && b->alpha() > 0;
    }
    bool enabled(const std::string& name) const { return screen->button(name)->isEnabled(); }

    TempDir home;
    std::unique_ptr<Settings> userSettings;
    std::shared_ptr<ScriptedAudioOutput> output;
    std::shared_ptr<ScriptedFrameSource> camera;
    std::shared_ptr<CaptureDevice> device;
    std::shared_ptr<ScriptedMotionSensor> sensor;
    std::unique_ptr<ESImageDatabase> store;
    std::unique_ptr<ESCapturedImageSet> set;
    std::shared_ptr<ESAppGratisFeatureEnabler> promotion;
    std::shared_ptr<Window> window;
    std::shared_ptr<ESCameraCaptureViewController> screen;
    int handOvers = 0;
};

}  // namespace nembrix
