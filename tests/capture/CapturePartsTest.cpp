/*
 * Checks the parts a capture screen is built from, first one by one and then, for the info
 * overlay, inside a whole screen. A picture goes from JPEG bytes through scaling into a still and
 * its ghost; a tap goes from the window through the capture area to the scripted camera;
 * time-driven parts are stepped with a virtual run loop clock. Several tests replace process-wide
 * state such as the default device, the audio session, the audio output or the announcement
 * memory. They set it before creating the object under test and most put it back at the end, so a
 * new test has to follow the same order.
 */
#include <gtest/gtest.h>

#include "capture/CaptureFixture.h"
#include "capture/ESDeviceTypeDetector.h"
#include "platform/devices/CaptureSession.h"
#include "test_support/LoopbackHttpServer.h"

using namespace nembrix;

TEST(CapturedStillTest, PicturesAreHalvedUntilBothSidesAreAtMost2000) {
    // Both sides are halved together and repeatedly, so the shape is kept: 4096 x 3072 passes
    // through 2048 x 1536, still too large, and ends at 1024 x 768. The limit is inclusive, which
    // is why 2000 x 2000 stays. One long side is enough to halve both: 1000 x 3000 becomes 500 x
    // 1500.
    struct Case {
        cv::Size raw, expected;
    } cases[] = {{{2592, 1936}, {1296, 968}},  {{3264, 2448}, {1632, 1224}},
                 {{1600, 1200}, {1600, 1200}}, {{4000, 3000}, {2000, 1500}},
                 {{4096, 3072}, {1024, 768}},  {{1000, 3000}, {500, 1500}},
                 {{2000, 2000}, {2000, 2000}}, {{1, 1}, {1, 1}}};
    for (const Case& c : cases)
        EXPECT_EQ(rescaledCaptureSize(c.raw), c.expected) << c.raw;
    // The treated picture keeps its tag; the ghost is small and shown as the camera stores it.
    Bytes jpeg =
        encodeJpeg(cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(10, 20, 30)), ImageOrientationLeft, 80);
    // The capture has to exist before the still is prepared, as the rescaling line is logged
    // during that call.
    ScopedLogCapture log;
    // The second argument sets the tag of the ghost only: the picture keeps Left from the JPEG
    // while the ghost takes Right. The 4000 x 3000 pixels are halved once, to 2000 x 1500.
    auto still = prepareCapturedStill(jpeg, ImageOrientationRight);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->picture.pixelWidth(), 2000);
    EXPECT_EQ(still->picture.imageOrientation(), ImageOrientationLeft);
    EXPECT_TRUE(log.contains("rescaling image to 2000.000000 x 1500.000000 pixels"));
    EXPECT_LE(std::max(still->ghost.pixelWidth(), still->ghost.pixelHeight()), 1136);
    EXPECT_EQ(still->ghost.imageOrientation(), ImageOrientationRight);
    EXPECT_EQ(prepareCapturedStill(jpeg, ImageOrientationLeftMirrored)->ghost.imageOrientation(),
              ImageOrientationLeftMirrored);
    // A desk camera's preview shows frames by their own tag; so does the ghost.
    EXPECT_EQ(prepareCapturedStill(jpeg, std::nullopt)->ghost.imageOrientation(),
              ImageOrientationLeft);
}

// A turned picture already small enough is kept as it is, and no rescaling is logged.
TEST(CapturedStillTest, ATurnedPictureOfTheRightSizeIsNotRescaled) {
    // cv::Mat takes rows before columns, so this is 2000 wide and 1500 high. The size checks below
    // are on stored pixels, which the Right tag does not swap.
    const Bytes jpeg =
        encodeJpeg(cv::Mat(1500, 2000, CV_8UC3, cv::Scalar(10, 20, 30)), ImageOrientationRight, 80);
    ScopedLogCapture log;
    const auto still = prepareCapturedStill(jpeg, std::nullopt);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->picture.pixelWidth(), 2000);
    EXPECT_EQ(still->picture.pixelHeight(), 1500);
    EXPECT_EQ(still->picture.imageOrientation(), ImageOrientationRight);
    EXPECT_FALSE(log.contains("rescaling")) << "nothing was rescaled";
}

// Provides a scripted camera as the default device, with three focus modes and a focus point but
// no exposure modes or flash set up. The tests reach it through `device` to see what was
// configured and through `source` to make opening fail.
class CameraAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        source = std::make_shared<ScriptedFrameSource>();
        CameraCapabilities caps;
        caps.focusModes = {FocusModeLocked, FocusModeAutoFocus, FocusModeContinuous};
        caps.focusPointOfInterest = true;
        device = std::make_shared<CaptureDevice>("scripted", caps, source);
        // The session managers in these tests are not handed a device; they find this one as the
        // default, so it must be set before addVideoInput.
        CaptureDevice::setDefaultDevice(device);
    }
    // The default device is global and would otherwise outlive this test and be picked up by the
    // next one.
    void TearDown() override { CaptureDevice::setDefaultDevice(nullptr); }
    std::shared_ptr<ScriptedFrameSource> source;
    std::shared_ptr<CaptureDevice> device;
};

TEST_F(CameraAreaTest, FrameIsDrawnOnlyWithRoomForIt) {
    struct Case {
        double height, margin;
        // The margin is what a 400 point high frame leaves above and below once the 51 point
        // button bar is taken off: (568 - 51 - 400) / 2 = 58.5, but only (480 - 51 - 400) / 2 =
        // 14.5 on the shorter screen, where the frame is left out.
        bool framed;
    } cases[] = {{480, 14.5, false}, {568, 58.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto area = View::create<ESCameraCaptureUIView>(Rect{0, 0, 320, c.height});
        area->layoutIfNeeded();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(area->overlayShadow(i)->isHidden(), !c.framed);
            EXPECT_EQ(area->overlayHighlight(i)->isHidden(), !c.framed);
        }
        if (c.framed) {
            EXPECT_EQ(area->overlayShadow(0)->frame(), Rect(0, 0, 320, c.margin));
            // Highlight 3 is the one point line along the frame's lower edge. For 568 its top is
            // 568 - 58.5 - 51 - 1 = 457.5, so the frame runs from 58.5 to 458.5, and it is inset
            // by 10 on both sides of the 320 width.
            EXPECT_EQ(area->overlayHighlight(3)->frame(),
                      Rect(10, c.height - c.margin - 51 - 1, 300, 1));
        }
        // Stacking from the bottom: preview, highlights, shadows, mask.
        ESCaptureSessionManager manager;
        manager.addVideoInput();
        manager.addVideoPreviewLayer();
        area->addPreviewLayer(manager.previewLayer());
        const auto& views = area->subviews();
        EXPECT_EQ(views[0], manager.previewLayer());
        // The highlights take places 1 to 4 and the shadows 5 to 8. Item 0 comes last in its group
        // and so lies topmost there.
        EXPECT_EQ(views[4], area->overlayHighlight(0));
        EXPECT_EQ(views[8], area->overlayShadow(0));
        EXPECT_EQ(views[9], area->cameraImageMaskLayer());
        // The setter's value runs opposite to the layer's alpha: 0 makes the mask opaque and 1
        // makes it invisible.
        area->setCameraMaskAlpha(0);
        EXPECT_EQ(area->cameraImageMaskLayer()->alpha(), 1) << "black while the camera runs";
        area->setCameraMaskAlpha(1);
        EXPECT_EQ(area->cameraImageMaskLayer()->alpha(), 0);
    }
}

TEST_F(CameraAreaTest, TapFocusesAndTheIndicatorWaitsForTheLens) {
    auto window = View::create<Window>(Rect{0, 0, 320, 568});
    auto area = View::create<ESCameraCaptureUIView>(Rect{0, 0, 320, 568});
    window->addSubview(area);
    ESCaptureSessionManager manager;
    manager.addVideoInput();
    manager.addVideoPreviewLayer();
    area->addPreviewLayer(manager.previewLayer());
    area->layoutIfNeeded();

    // The bar starts at 568 - 51 = 517, so y = 540 falls inside it.
    window->tap({160, 540});  // the button bar: no focus
    RunLoop::main().advance(1);
    EXPECT_TRUE(area->focusIndicator()->isHidden());

    // Set before the tap, so that the lens counts as still moving when the indicator would
    // otherwise go away.
    device->setAdjustingFocus(true);
    window->tap({100, 200});
    // The preview is 517 high above the bar and, at 3:4, 387.75 wide, centred on a 320 wide
    // screen, so 33.875 is cut off at either side. The device's axes are turned against the
    // screen's: its x runs down the screen, 200 / 517 = 0.387, and its y runs from right to left,
    // 1 - 133.875 / 387.75 = 0.655.
    const double h = 517, c = 0.75 * h;
    EXPECT_NEAR(device->focusPointOfInterest().x, 200 / h, 1e-9);
    EXPECT_NEAR(device->focusPointOfInterest().y, 1 - (100 + (c - 320) / 2) / c, 1e-9);
    EXPECT_EQ(device->focusMode(), FocusModeAutoFocus);
    RunLoop::main().advance(2);
    EXPECT_FALSE(area->focusIndicator()->isHidden()) << "still focusing";
    EXPECT_EQ(area->focusIndicator()->center(), (Point{100, 200}));
    device->setAdjustingFocus(false);
    // The indicator does not vanish at the moment the lens settles; the clock has to move on
    // before it is hidden.
    RunLoop::main().advance(0.45);
    EXPECT_TRUE(area->focusIndicator()->isHidden());

    // A refused lock changes nothing.
    device->setRefusesConfiguration(true);
    window->tap({50, 50});
    // Had the tap at y = 50 been accepted, x would now be about 0.097.
    EXPECT_NEAR(device->focusPointOfInterest().x, 200 / h, 1e-9);
}

TEST_F(CameraAreaTest, SessionManagerLocksAndCyclesWhatTheCameraSupports) {
    ScopedLogCapture log;
    // A camera that cannot be opened yields no input, so the output added afterwards has nothing
    // to connect to. The manager logs this and stays usable.
    source->setOpens(false);
    ESCaptureSessionManager busy;
    busy.addVideoInput();
    busy.addVideoOutput();
    EXPECT_TRUE(log.contains("Couldn't create video capture device!"));
    EXPECT_TRUE(busy.stillImageOutput()->connections().empty());

    source->setOpens(true);
    ESCaptureSessionManager manager;
    manager.addVideoInput();
    manager.addVideoOutput();
    EXPECT_EQ(manager.captureSession()->sessionPreset(), "photo");
    EXPECT_EQ(manager.stillImageOutput()->outputSettings().at("codec"), "jpeg");
    // Remembered because the scripted camera lists no exposure modes: the lock asks for focus and
    // exposure together, and only the supported half may take effect.
    const int32_t exposure = device->exposureMode();
    manager.lockFocus(true, true);
    EXPECT_EQ(device->focusMode(), FocusModeLocked);
    EXPECT_EQ(device->exposureMode(), exposure) << "not supported: unchanged";
    manager.lockFocus(false, false);
    // Unlocking goes to the continuous mode, not to the one-shot mode a tap uses.
    EXPECT_EQ(device->focusMode(), FocusModeContinuous);
    manager.setFlashMode(FlashModeOn);  // no flash on this camera
    EXPECT_EQ(manager.flashMode(), FlashModeOff);
    EXPECT_FALSE(manager.isFrontFacingCamera());
    manager.clear();
    EXPECT_FALSE(manager.captureSession());
}

TEST(VolumeButtonListenerTest, PressesFireOnceAndTheLevelIsKept) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    struct Case {
        // The level is kept off both ends, since at 1.0 an up press and at 0.0 a down press could
        // not change it and would go unnoticed. A launch level of 1.0 is therefore held at 0.95
        // and 0.0 at 0.05, while 0.5 needs no shift.
        float launch, kept, restored;
    } cases[] = {{1.0f, 0.95f, 1.0f}, {0.0f, 0.05f, 0.0f}, {0.5f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch);
        AudioSession& session = AudioSession::shared();
        session.reset(c.launch);
        ESVolumeButtonListener listener;
        listener.initialize();
        // Lets the listener finish arming before the first press. launchVolume() then gives the
        // shifted level, not the one the session started with.
        RunLoop::main().advance(0.2);
        EXPECT_FLOAT_EQ(listener.launchVolume(), c.kept);
        int presses = 0;
        listener.setOnChangeBlock([&] { ++presses; });
        // Up and down count alike. The 0.2 s after a press outlasts the 0.1 s disarmed time, so
        // the second one is heard as well.
        for (int direction : {+1, -1}) {
            session.pressVolumeButton(direction);
            RunLoop::main().advance(0.2);
        }
        EXPECT_EQ(presses, 2);
        EXPECT_FLOAT_EQ(session.outputVolume(), c.kept);
        // A second press within 0.1 s falls into the disarmed time.
        session.pressVolumeButton(+1);
        RunLoop::main().advance(0.01);
        session.pressVolumeButton(+1);
        RunLoop::main().advance(0.3);
        // Two presses from the loop plus the first of the quick pair; the one 0.01 s later is not
        // counted.
        EXPECT_EQ(presses, 3);
        // Without an action a press only resets the level.
        listener.setOnChangeBlock(nullptr);
        session.pressVolumeButton(-1);
        RunLoop::main().advance(0.3);
        EXPECT_FLOAT_EQ(session.outputVolume(), c.kept);
        // Going away disarms the listener and gives the user back the level found at launch, so
        // 1.0 returns instead of the 0.95 held meanwhile.
        listener.applicationWentAway();
        EXPECT_FLOAT_EQ(session.outputVolume(), c.restored);
        EXPECT_FALSE(listener.isArmed());
    }
    AudioSession::shared().reset();
}

TEST(AutoTimerTest, SecondsAnnouncedOnlyOnce100MsOfThemHavePassed) {
    struct Case {
        int32_t ms;
        // All cases fit (ms + 900) / 1000 rounded down: 4100 gives 5000 / 1000 = 5, 4050 gives
        // 4.95 and so 4, 99 gives 0. Rounding is downwards below zero too, as -1100 gives -0.2 and
        // so -1.
        int seconds;
    } cases[] = {{4950, 5}, {4100, 5}, {4050, 4},   {100, 1},    {99, 0},    {50, 0},
                 {0, 0},    {-50, 0},  {-1100, -1}, {10000, 10}, {10100, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(ESAutoTimer::secondsToAnnounce(c.ms), c.seconds) << c.ms;
}

TEST(AutoTimerTest, StartsAfterAPauseAndWaitsForAPictureThatNeverArrives) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    // The memory of what was announced belongs to the class, not to one timer, so an earlier test
    // could otherwise silence an announcement here.
    ESAutoTimer::resetAnnouncementMemory();
    auto output = std::make_shared<ScriptedAudioOutput>();
    AudioOutput::setShared(output);
    auto timer = ESAutoTimer::create();
    timer->setInitialDelay(2000);
    timer->setInterPictureDelay(2000);
    int requests = 0;
    std::vector<int> shown;
    timer->startCaptureWithBlock([&] { ++requests; }, [&](int s) { shown.push_back(s); });
    RunLoop::main().advance(0.25);
    EXPECT_FALSE(timer->isRunning()) << "the sequence starts 0.3 s later";
    // Brings the total to 0.35 s, just past the 0.3 s pause; at 0.25 s the sequence had not begun.
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(timer->isRunning());
    // Long enough for several 2 s intervals, so a second request would show if the timer did not
    // wait for the picture.
    RunLoop::main().advance(10);
    EXPECT_EQ(requests, 1) << "no second picture before the first has arrived";
    EXPECT_EQ(shown, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(timer->isRunning());
    // With a 10 s delay the label counts from 10 but only five to one are spoken.
    timer->stop();
    EXPECT_FALSE(timer->isRunning());
    output->clearPlayed();
    shown.clear();
    timer->setInitialDelay(10000);
    timer->startCaptureWithBlock([&] { ++requests; }, [&](int s) { shown.push_back(s); });
    // Covers the 0.3 s pause and the whole 10 s countdown.
    RunLoop::main().advance(11);
    EXPECT_EQ(shown.front(), 10);
    const auto names = output->playedNames();
    // The countdown ticks more often than once a second, so the count also shows that a number is
    // not spoken again on later ticks.
    EXPECT_EQ(std::count(names.begin(), names.end(), "five"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "one"), 1);
    timer->stop();
    AudioOutput::setShared(nullptr);
}

// A sequence stopped in the 100 ms between the torch going dark and the capture request leaves
// no picture outstanding for the next one, which counts down as usual.
TEST(AutoTimerTest, AStopJustBeforeTheCaptureDoesNotFreezeTheNextSequence) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    ESAutoTimer::resetAnnouncementMemory();
    auto output = std::make_shared<ScriptedAudioOutput>();
    AudioOutput::setShared(output);
    auto timer = ESAutoTimer::create();
    timer->setInitialDelay(1000);
    timer->setInterPictureDelay(1000);
    int requests = 0;
    std::vector<int> shown;
    timer->startCaptureWithBlock([&] { ++requests; }, [&](int s) { shown.push_back(s); });
    // Steps of 10 ms stop the clock right after 0 is shown, well inside the 100 ms before the
    // request; a coarser step could jump past that gap. The limit of 300 steps, 3 s, ends the loop
    // if 0 never comes, and the empty() test keeps back() off an empty list.
    for (int i = 0; i < 300 && (shown.empty() || shown.back() != 0); ++i)
        RunLoop::main().advance(0.01);
    ASSERT_EQ(shown.back(), 0) << "the tick that asks for the picture";
    timer->stop();
    // Gives a request left pending by the stop ample time to fire if it had not been cancelled.
    RunLoop::main().advance(1);
    EXPECT_EQ(requests, 0) << "stopped before the request";

    shown.clear();
    timer->startCaptureWithBlock([&] { ++requests; }, [&](int s) { shown.push_back(s); });
    // The pause of 0.3 s, the 1 s countdown and the 100 ms before the request add up to 1.4 s.
    RunLoop::main().advance(2);
    EXPECT_EQ(shown, (std::vector<int>{1, 0}));
    EXPECT_EQ(requests, 1);
    timer->stop();
    AudioOutput::setShared(nullptr);
}

// The whole string has to match: a missing ",1" or a trailing space already leads to 255, the same
// answer the empty string gets.
TEST(DeviceTypeTest, ExactModelStringsOnly) {
    struct Case {
        const char* model;
        int32_t type;
    } cases[] = {{"i386", 1},     {"iPod4,1", 5},   {"iPhone4,1", 13},   {"iPhone5,2", 15},
                 {"iPad3,1", 11}, {"iPhone4", 255}, {"iPhone4,1 ", 255}, {"iPhone6,1", 255},
                 {"x86_64", 255}, {"", 255}};
    for (const Case& c : cases)
        EXPECT_EQ(ESDeviceTypeDetector::getDeviceTypeFor(c.model), c.type) << c.model;
}

TEST(PromotionFlagTest, ServedAbsentOrUnreadable) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    LoopbackHttpServer server;
    server.setAnswer("/on/features.plist", {200, plistWithEntry("AppGratis", "<true/>")});
    server.setAnswer("/off/features.plist", {200, plistWithEntry("AppGratis", "<false/>")});
    server.setAnswer("/none/features.plist", {200, plistWithEntry("Other", "<true/>")});
    struct Case {
        std::string url;
        // Known means that a list was read, not that the promotion is on: a list without the key
        // counts as known and disabled, while a missing list or an empty address leaves the flag
        // unknown.
        bool known, enabled;
        const char* logLine;
    } cases[] = {
        {server.url("/on/features.plist"), true, true, "App gratis enabled"},
        {server.url("/off/features.plist"), true, false, "App gratis disabled"},
        {server.url("/none/features.plist"), true, false, "Can't find App gratis key"},
        {server.url("/missing/features.plist"), false, false, nullptr},
        {"", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScopedLogCapture log;
        // Atomic because the callback can run on the background queue while the test's thread
        // reads the results.
        std::atomic<int> calls{0};
        std::atomic<bool> flag{false};
        auto enabler = ESAppGratisFeatureEnabler::create(c.url);
        enabler->notifyWhenFeatureIsKnown([&](bool on) {
            flag = on;
            ++calls;
        });
        // The background queue runs jobs in order: a marker job after it means it is done.
        WorkQueue::background().sync([] {});
        EXPECT_EQ(enabler->isKnown(), c.known);
        // The callback stays silent when the flag could not be found out, so a caller must not
        // wait for it.
        EXPECT_EQ(calls, c.known ? 1 : 0);
        EXPECT_EQ(flag, c.enabled);
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
        // Known flags answer at once, on the caller's thread.
        bool late = false;
        enabler->notifyWhenFeatureIsKnown([&](bool) { late = true; });
        EXPECT_EQ(late, c.known);
    }
}

class InfoOverlayTest : public CaptureFixture {};

TEST_F(InfoOverlayTest, ShownFirstHiddenByATouchAndTheBubbleFollows) {
    auto info = screen->infoOverlayView();
    EXPECT_FALSE(info->view()->isHidden());
    EXPECT_NEAR(info->shadowView()->alpha(), 0.9, 1e-9);
    EXPECT_TRUE(info->appGratisButton()->isHidden()) << "no promotion without the flag";
    EXPECT_TRUE(screen->bubble()->isHidden());
    closeInfo();
    EXPECT_TRUE(info->view()->isHidden());
    EXPECT_EQ(bubbleText(), "Step 1\nTake first picture of object") << "via onOverlayHidden";

    // Without animation the completion runs at once and the delegate hears nothing.
    screen->bubble()->hideBubbleAnimated(false);
    bool done = false;
    info->showInfoOverlay(false, [&] { done = true; });
    EXPECT_TRUE(done);
    done = false;
    info->hideInfoOverlay(false, [&] { done = true; });
    EXPECT_TRUE(done);
    settle();
    EXPECT_TRUE(screen->bubble()->isHidden());

    // Later appearances go straight to the step bubble.
    window->setRootViewController(nullptr);
    settle();
    window->setRootViewController(screen);
    settle();
    EXPECT_TRUE(info->view()->isHidden());
    EXPECT_EQ(bubbleText(), "Step 1\nTake first picture of object");
}

TEST_F(InfoOverlayTest, PromotionButtonAppearsWhenTheFlagIsServed) {
    LoopbackHttpServer server;
    server.setAnswer("/features.plist", {200, plistWithEntry("AppGratis", "<true/>")});
    auto served = ESAppGratisFeatureEnabler::create(server.url("/features.plist"));
    // Waits for the fetch, so the flag is already known when the screen is created.
    WorkQueue::background().sync([] {});
    auto other =
        std::make_shared<ESCameraCaptureViewController>(set.get(), store.get(), served.get());
    window->setRootViewController(other);
    settle();
    EXPECT_TRUE(other->appGratisEnabled());
    EXPECT_FALSE(other->button("appGratis")->isHidden());
    EXPECT_FALSE(other->infoOverlayView()->appGratisButton()->isHidden());
    // No promotion application installed: the panel is shown instead.
    other->infoOverlayView()->onAppGratisTouched();
    settle();
    // An assertion that ends the test, since the lines below dereference the panel.
    ASSERT_TRUE(other->infoOverlayView()->appGratis());
    EXPECT_FALSE(other->infoOverlayView()->appGratis()->view()->isHidden());
    other->infoOverlayView()->appGratis()->onClose();
    settle();
    EXPECT_TRUE(other->infoOverlayView()->appGratis()->view()->isHidden());
    // Puts the fixture's screen back, so the window lets go of `other`, which was given a plain
    // pointer to the local `served`.
    window->setRootViewController(screen);
    settle();
}
