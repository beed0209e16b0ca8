/*
 * Drives the capture screen through picture-taking sessions by its buttons, the volume keys, the
 * timer and scripted sensors, and compares what the person sees with what lands in the image set
 * and its temporary folder. Tests first close the info overlay, then queue stills on the scripted
 * camera and trigger the shutter. Two clocks are at work: animations and delays pass only when
 * settle advances virtual time, while a still is awaited in real time until the spinner stops.
 * Files are written on the set's own queue, so an empty sync on that queue comes before the checks
 * of what is on disk.
 */
#include "capture/CaptureFixture.h"

#include <filesystem>
#include <fstream>

using namespace nembrix;

using CaptureFlowTest = CaptureFixture;

TEST_F(CaptureFlowTest, ThreeShotsByTheShutterEndInTheHandOverWithTheTemporaryFiles) {
    EXPECT_TRUE(screen->infoOverlayShown()) << "the first appearance shows the info overlay";
    closeInfo();
    EXPECT_EQ(bubbleText(), "Step 1\nTake first picture of object");
    EXPECT_TRUE(screen->cameraRunning());
    EXPECT_FALSE(visible("cancel"));
    EXPECT_FALSE(enabled("showImages")) << "no stored sets";
    EXPECT_TRUE(visible("settings"));
    EXPECT_FALSE(screen->ghostImageView()->image());

    // Each row holds what the screen shows after its shot: the first brings up cancel, the second
    // brings up finish and takes settings away. The third shot is outside the table because it
    // ends in the hand-over instead of another step.
    struct Step {
        const char* file;
        const char* bubble;
        bool cancel, finish, settingsVisible;
    } steps[] = {{"1.jpg", "Step 2\nTake second picture of object", true, false, true},
                 {"2.jpg", "Step 3\nTake picture of background", true, true, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.file);
        shoot(sampleJpeg(s.file));
        EXPECT_EQ(bubbleText(), s.bubble);
        EXPECT_TRUE(screen->ghostImageView()->image()) << "the ghost of the last picture";
        EXPECT_DOUBLE_EQ(screen->ghostImageView()->alpha(), 0.5);
        EXPECT_EQ(visible("cancel"), s.cancel);
        EXPECT_EQ(visible("finish"), s.finish);
        EXPECT_EQ(visible("settings"), s.settingsVisible);
        // Visible and enabled are separate states: after 1.jpg the settings button is still shown
        // but no longer reacts, because the settings are closed to changes once a picture is in
        // the set.
        EXPECT_FALSE(enabled("settings"));
        EXPECT_TRUE(enabled("capture"));
        EXPECT_EQ(handOvers, 0);
    }
    EXPECT_EQ(set->capturedOrientation(), ImageOrientationRight) << "portrait at the first shot";
    EXPECT_EQ(camera->lastOrientation(), ImageOrientationRight);

    shoot(sampleJpeg("back.jpg"));
    EXPECT_EQ(handOvers, 1);
    EXPECT_FALSE(screen->cameraRunning()) << "the camera stops for processing";
    set->queue().sync([] {});
    // In a capture folder of the set's own inside the documents folder.
    ASSERT_EQ(std::filesystem::path(set->temporaryFolder()).parent_path(),
              std::filesystem::path(home.root()));
    for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"})
        EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath(name))) << name;
    ASSERT_TRUE(set->image1() && set->imageBack());
    EXPECT_EQ(set->image1()->imagePath(), set->temporaryFilePath("temp_1.jpg"));
    EXPECT_TRUE(set->imageBack()->isInitialized());
}

// A program killed between two shots leaves what it took: each picture is on disk in the set's
// capture folder as soon as it is taken, and the last one joins them there.
TEST_F(CaptureFlowTest, EachShotIsOnDiskAsSoonAsItIsTaken) {
    closeInfo();
    const char* files[] = {"1.jpg", "2.jpg"};
    const char* names[] = {"temp_1.jpg", "temp_2.jpg"};
    for (int shot = 0; shot < 2; ++shot) {
        SCOPED_TRACE(files[shot]);
        shoot(sampleJpeg(files[shot]));
        set->queue().sync([] {});
        ASSERT_NE(set->temporaryFolder(), "");
        // The second round looks at temp_1.jpg again as well as temp_2.jpg, so a second shot that
        // removed or spoiled the first file would fail. Decoding the file also catches an empty
        // one, which a test for its name would let through.
        for (int taken = 0; taken <= shot; ++taken) {
            EXPECT_TRUE(readJpegFile(set->temporaryFilePath(names[taken]))) << names[taken];
        }
        EXPECT_FALSE(std::filesystem::exists(set->temporaryFilePath("temp_back.jpg")));
        EXPECT_EQ(handOvers, 0);
    }
    // Remembered before the last shot, so that the comparison below notices a set that starts a
    // new folder when the capture ends.
    const std::string folder = set->temporaryFolder();
    shoot(sampleJpeg("back.jpg"));
    set->queue().sync([] {});
    EXPECT_EQ(set->temporaryFolder(), folder) << "the pictures stay in the folder they went to";
    for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"})
        EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath(name))) << name;
    EXPECT_EQ(set->image1()->imagePath(), set->temporaryFilePath("temp_1.jpg"));
}

// Skipping takes two taps. The first, on finish, shows the hint and puts finishConfirmation in
// place of finish; the second, on finishConfirmation, hands over.
TEST_F(CaptureFlowTest, SkippingTheBackgroundWritesTwoFiles) {
    closeInfo();
    shoot(sampleJpeg("1.jpg"));
    shoot(sampleJpeg("2.jpg"));
    tap("finish");
    settle();
    EXPECT_TRUE(screen->bubbleShowsSkipHint());
    EXPECT_EQ(bubbleText(), "Skipping background picture may\nrequire more touching up.");
    EXPECT_TRUE(visible("finishConfirmation"));
    EXPECT_FALSE(visible("finish"));
    // The skip hint stays while the device moves.
    sensor->setSample({Attitude::fromAngles(0, 0, 0.6), {}});
    // 0.6 rad is about 34 degrees of yaw, far beyond the 12 degrees that warn in the movement
    // test, so the warning stays hidden because of the hint and not because the turn is small.
    settle();
    EXPECT_TRUE(screen->bubbleWarning()->isHidden());

    tap("finishConfirmation");
    settle();
    EXPECT_EQ(handOvers, 1);
    set->queue().sync([] {});
    EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath("temp_1.jpg")));
    EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath("temp_2.jpg")));
    EXPECT_FALSE(std::filesystem::exists(set->temporaryFilePath("temp_back.jpg")));
    // A missing background and one that was never initialized both count as skipped, so a null
    // image passes too.
    EXPECT_FALSE(set->imageBack() && set->imageBack()->isInitialized());
}

// With the skip offered the shutter still works: the third picture is the background and the
// capture finishes with all three files.
TEST_F(CaptureFlowTest, AThirdShotAfterTheSkipOfferFinishesWithTheBackground) {
    closeInfo();
    shoot(sampleJpeg("1.jpg"));
    shoot(sampleJpeg("2.jpg"));
    tap("finish");
    settle();
    ASSERT_TRUE(screen->bubbleShowsSkipHint());
    EXPECT_TRUE(enabled("capture"));
    shoot(sampleJpeg("back.jpg"));
    // The hand-over comes from the shot itself; finishConfirmation is never tapped here.
    EXPECT_EQ(handOvers, 1);
    set->queue().sync([] {});
    for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"})
        EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath(name))) << name;
    ASSERT_TRUE(set->imageBack());
    EXPECT_TRUE(set->imageBack()->isInitialized());
}

// The skip hint wraps its text to stay on the screen, held upright or turned.
TEST_F(CaptureFlowTest, TheSkipHintFitsOnTheScreenHeldEitherWay) {
    for (const int holding : {1, 3, 4}) {
        SCOPED_TRACE(holding);
        // The same screen serves all three holdings and the info overlay comes up on its first
        // appearance only, so there is nothing to close in later rounds.
        if (holding == 1)
            closeInfo();
        // The holding has to be reported while the set is empty, because the controls stop
        // following the device after the first shot.
        DeviceOrientationSource::shared().report(holding);
        settle();
        shoot(sampleJpeg("1.jpg"));
        shoot(sampleJpeg("2.jpg"));
        tap("finish");
        settle();
        ASSERT_TRUE(screen->bubbleShowsSkipHint());
        auto bubble = screen->bubble();
        const Rect area = bubble->superview()->bounds();
        // The bubble's bounds are in its own coordinates, which say nothing about the screen's
        // edges, above all when it is turned. Converted to the superview, they can be compared
        // with the visible area.
        const Rect shown = bubble->convertRectTo(bubble->bounds(), bubble->superview());
        EXPECT_GE(shown.minX(), area.minX());
        EXPECT_LE(shown.maxX(), area.maxX());
        EXPECT_GE(shown.minY(), area.minY());
        EXPECT_LE(shown.maxY(), area.maxY());
        // Every line of the text fits the bubble's label.
        const Size text = bubble->label()->sizeThatFits({bubble->label()->bounds().width(), 1000});
        // The text is measured at the label's own width with 1000 points of height to spare, so a
        // line too many shows up as a height above the label's. The 0.5 allows for rounding.
        EXPECT_LE(text.height, bubble->label()->bounds().height() + 0.5);
        EXPECT_LE(text.width, bubble->label()->bounds().width() + 0.5);
        // Back to an empty set for the next holding.
        tap("cancel");
        ASSERT_TRUE(screen->stopSheet());
        // The first entry of the sheet is Stop. It empties the set, which also lets the controls
        // follow the next reported holding.
        screen->stopSheet()->entries()[0].action(*screen->stopSheet());
        settle();
    }
}

// The step bubble hides itself after 10 s; the skip hint asked for while it fades out stays.
TEST_F(CaptureFlowTest, TheSkipHintOutlastsTheStepBubblesFadeOut) {
    closeInfo();
    shoot(sampleJpeg("1.jpg"));
    shoot(sampleJpeg("2.jpg"));
    ASSERT_EQ(bubbleText(), "Step 3\nTake picture of background");
    // Until the 10 s time-out starts the fade.
    for (int i = 0; i < 300 && screen->bubble()->presentationAlpha() >= 1; ++i)
        settle(0.05);
    // The loop moves in steps of 0.05 s for at most 15 s and ends at the first step where the
    // shown alpha has dropped below 1. One long settle would run past the whole fade and miss the
    // moment this test is about.
    ASSERT_FALSE(screen->bubble()->isHidden()) << "still fading out";
    ASSERT_LT(screen->bubble()->presentationAlpha(), 1);
    // The tap has to fall inside the fade: the hint uses the same bubble, so an end of the old
    // fade that still hid the bubble would take the new text with it.
    tap("finish");
    settle(1);
    EXPECT_EQ(bubbleText(), "Skipping background picture may\nrequire more touching up.");
    EXPECT_DOUBLE_EQ(screen->bubble()->presentationAlpha(), 1);
    // Three times the 10 s after which a step bubble would have gone.
    settle(30);
    EXPECT_EQ(bubbleText(), "Skipping background picture may\nrequire more touching up.")
        << "the skip hint does not hide by itself";
}

TEST_F(CaptureFlowTest, StopAsksOnlyWithPicturesAndStopClearsTheSet) {
    closeInfo();
    // The cancel button is hidden at this point, but tap sends the event straight to it, so this
    // exercises the handler with an empty set.
    tap("cancel");  // nothing taken: no question
    EXPECT_FALSE(screen->stopSheet());
    shoot(sampleJpeg("1.jpg"));
    DeviceOrientationSource::shared().report(4);  // after the first shot: not followed
    settle();
    tap("cancel");
    ASSERT_TRUE(screen->stopSheet() && screen->stopSheet()->isShown());
    EXPECT_EQ(screen->stopSheet()->title(), "Stop current operation?");
    EXPECT_FALSE(enabled("capture")) << "no shutter while the sheet is up";
    auto sheet = screen->stopSheet();
    ASSERT_EQ(sheet->entries().size(), 2u);
    EXPECT_EQ(sheet->entries()[1].title, "Continue");
    // Continue must leave the set as it was: the shutter comes back and the count stays at 1.
    sheet->entries()[1].action(*sheet);
    settle();
    EXPECT_TRUE(enabled("capture"));
    EXPECT_EQ(screen->capturedCount(), 1);

    tap("cancel");
    sheet = screen->stopSheet();
    EXPECT_EQ(sheet->entries()[0].title, "Stop");
    EXPECT_TRUE(sheet->entries()[0].destructive);
    sheet->entries()[0].action(*sheet);
    settle();
    EXPECT_EQ(screen->capturedCount(), 0);
    EXPECT_TRUE(set->isEmpty());
    EXPECT_FALSE(screen->ghostImageView()->image());
    EXPECT_EQ(bubbleText(), "Step 1\nTake first picture of object");
    // Holding 4 was reported while a picture was in the set and is not reported again, so the
    // screen has to catch up with the device by itself when the set is emptied.
    EXPECT_EQ(screen->lastDeviceOrientation(), 4) << "after a stop the controls follow again";
    EXPECT_EQ(device->focusMode(), FocusModeContinuous);
}

TEST_F(CaptureFlowTest, VolumeButtonsShootCloseTheSettingsOrDoNothingWhileCounting) {
    closeInfo();
    // A press takes a picture and leaves the level where it was.
    camera->queueStill(sampleJpeg("1.jpg"));
    AudioSession::shared().pressVolumeButton(+1);
    // The press needs a moment to reach the shutter. Without this step the spinner might not be
    // turning yet, and waitForStill would return at once with no picture taken.
    settle(0.05);
    waitForStill();
    EXPECT_EQ(screen->capturedCount(), 1);
    // The fixture starts the level at 0.5, so the same value after a press upwards shows that the
    // change was undone.
    EXPECT_FLOAT_EQ(AudioSession::shared().outputVolume(), 0.5f);

    // With the settings panel open a press closes it and takes nothing.
    tap("cancel");
    // The settings button is disabled once a picture is taken, so the set is emptied before the
    // panel can be opened.
    screen->stopSheet()->entries()[0].action(*screen->stopSheet());
    settle();
    tap("settings");
    settle();
    ASSERT_TRUE(screen->settingsShown());
    AudioSession::shared().pressVolumeButton(-1);
    settle();
    EXPECT_FALSE(screen->settingsShown());
    // The camera's count runs on through the stop, so 1 is still the picture from the first part
    // and the press added none.
    EXPECT_EQ(camera->stillsTaken(), 1);

    // During a countdown a press does nothing.
    screen->onAutoCaptureChanged(1);
    tap("capture");
    // The delay is 5 s unless changed, so half a second in, the countdown is still running and the
    // press below falls within it.
    settle(0.5);
    ASSERT_TRUE(screen->autoTimer()->isRunning());
    AudioSession::shared().pressVolumeButton(+1);
    settle(0.2);
    EXPECT_EQ(camera->stillsTaken(), 1);
    tap("cancel");  // before the first picture: stops without a question
    EXPECT_FALSE(screen->autoTimer()->isRunning());
}

TEST_F(CaptureFlowTest, TimerTakesAllThreeWithASpokenCountdown) {
    closeInfo();
    screen->onAutoCaptureChanged(1);
    ASSERT_TRUE(screen->autoTimerEnabled());
    EXPECT_EQ(screen->captureDelay(), 5);
    // All three stills are queued beforehand, because the timer goes from one picture to the next
    // without another tap.
    for (const char* name : {"1.jpg", "2.jpg", "back.jpg"})
        camera->queueStill(sampleJpeg(name));
    // Cleared after the timer is switched on, so a sound made by the switch cannot come first in
    // the list.
    output->clearPlayed();
    tap("capture");
    EXPECT_FALSE(enabled("capture"));
    EXPECT_FALSE(enabled("showImages"));
    std::vector<std::string> labels;
    // Virtual time stands still while the camera thread delivers a picture.
    for (int i = 0; i < 1000 && handOvers == 0; ++i) {
        settle(0.05);
        const std::string text = screen->autoCaptureLabel()->text();
        // A label is added only when the text changes, so the twenty or so samples taken in one
        // second give a single "5" and not a run of them.
        if (labels.empty() || labels.back() != text)
            labels.push_back(text);
        if (screen->activityIndicator()->isAnimating())
            waitForStill();
    }
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(camera->stillsTaken(), 3);
    const auto names = output->playedNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "detection");
    EXPECT_EQ(names[1], "firstPicture");
    // These are looked for anywhere in the list; only the first two sounds have a fixed place.
    for (const char* expected : {"secondPicture", "backgroundPicture", "one", "two"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // The search wants the six figures side by side in this order, so a skipped figure fails,
    // while other labels may stand before or after them.
    const std::vector<std::string> countdown = {"5", "4", "3", "2", "1", "0"};
    EXPECT_NE(std::search(labels.begin(), labels.end(), countdown.begin(), countdown.end()),
              labels.end());
    EXPECT_EQ(device->torchOnCount(), 0) << "not muted: no torch";
}

TEST_F(CaptureFlowTest, SilentSwitchBlinksTheTorchInsteadOfSpeaking) {
    closeInfo();
    output->setSilentSwitch(true);
    screen->onAutoCaptureChanged(1);
    camera->queueStill(sampleJpeg("1.jpg"));
    output->clearPlayed();
    tap("capture");
    std::vector<int> torchOnTimes;  // tenths of a second when the torch came on
    int torchCount = 0;
    // At most 200 steps of 0.05 s, 10 s in all, leave ample time for the 5 s countdown; the loop
    // ends early with the first picture.
    for (int i = 0; i < 200 && camera->stillsTaken() == 0; ++i) {
        settle(0.05);
        // Comparing the count with the last one seen catches a flash that begins and ends between
        // two samples, which a look at the torch mode would miss.
        if (device->torchOnCount() != torchCount) {
            torchCount = device->torchOnCount();
            torchOnTimes.push_back(i);
        }
        if (screen->activityIndicator()->isAnimating())
            waitForStill();
    }
    EXPECT_TRUE(screen->autoTimer()->muted());
    EXPECT_TRUE(output->played().empty()) << "nothing is heard while muted";
    // One flash at the start of each of the seconds 5 to 2, then lit through the last second.
    EXPECT_EQ(torchOnTimes.size(), 5u);
    EXPECT_EQ(device->torchMode(), TorchModeOff) << "off just before the picture";
    EXPECT_EQ(camera->stillsTaken(), 1);
    // One still was queued, so the timer is stopped before it goes on to the second picture.
    screen->autoTimer()->stop();
}

TEST_F(CaptureFlowTest, MovementAfterTheFirstShotWarnsUntilTheDeviceIsBack) {
    closeInfo();
    // Before the first picture nothing is checked.
    sensor->setSample({Attitude::fromAngles(0.5, 0, 0), {}});
    // 0.5 rad is about 29 degrees of pitch; after the first shot 11 degrees is enough to warn.
    settle();
    EXPECT_TRUE(screen->bubbleWarning()->isHidden());
    // The device is level again before the shot, so the angles in the table are also the angles
    // away from the first picture's viewpoint.
    sensor->setSample({});
    settle();
    shoot(sampleJpeg("1.jpg"));
    const std::string warning =
        "Please don't change the camera viewpoint after the first picture has been taken";
    // The angles are in radians, in the order pitch, roll, yaw: 0.14 is about 8 degrees, 0.19
    // about 11, 0.21 about 12 and 0.26 about 15. Roll has the wider limit, which is why 15 degrees
    // of roll pass while 11 of pitch warn.
    struct Case {
        const char* what;
        DeviceMotion motion;
        bool warns;
    } cases[] = {
        {"still", {}, false},
        {"yaw 8 degrees (portrait limit 10)", {Attitude::fromAngles(0, 0, 0.14), {}}, false},
        {"roll 15 degrees (portrait limit 20)", {Attitude::fromAngles(0, 0.26, 0), {}}, false},
        {"yaw 12 degrees", {Attitude::fromAngles(0, 0, 0.21), {}}, true},
        {"pitch 11 degrees", {Attitude::fromAngles(0.19, 0, 0), {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sensor->setSample(c.motion);
        settle(0.3);
        EXPECT_EQ(!screen->bubbleWarning()->isHidden(), c.warns);
        if (c.warns) {
            EXPECT_EQ(screen->bubbleWarning()->label()->text(), warning);
            EXPECT_EQ(screen->bubble()->alpha(), 0) << "the step bubble fades out";
        }
        sensor->setSample({});
        // Long enough for the warning to go and the step bubble to return, so each case starts
        // from the same screen.
        settle(2.5);
        EXPECT_TRUE(screen->bubbleWarning()->isHidden()) << "steady again: the warning goes";
        EXPECT_EQ(bubbleText(), "Step 2\nTake second picture of object");
    }
    // A knock under 500 ms does not warn; a shake does, and hides by itself after 2 s.
    sensor->setSample({{}, {0.2, 0, 0}});
    settle(0.3);
    sensor->setSample({});
    // By now 0.5 s have passed since the knock began, but only 0.3 s of it were movement. The
    // warning stays away only if coming to rest ends the measured time.
    settle(0.2);
    EXPECT_TRUE(screen->bubbleWarning()->isHidden());
    sensor->setSample({{}, {0.2, 0, 0}});
    // The same movement held for 0.7 s passes the 500 ms limit.
    settle(0.7);
    EXPECT_FALSE(screen->bubbleWarning()->isHidden());
    EXPECT_TRUE(screen->bubbleWarning()->touchToHide());
    sensor->setSample({});
    settle(3);
    EXPECT_TRUE(screen->bubbleWarning()->isHidden());
}

TEST_F(CaptureFlowTest, ControlsTurnWithTheDeviceOnlyBeforeTheFirstShot) {
    closeInfo();
    DeviceOrientationSource::shared().report(3);
    settle();
    EXPECT_EQ(screen->lastDeviceOrientation(), 3);
    EXPECT_EQ(screen->pictureOrientation(), 3);
    const AffineTransform quarter = AffineTransform::rotation(M_PI / 2);
    // The b entry of a rotation holds the sine of its angle: 0 for an unturned icon, and opposite
    // signs for a quarter turn one way or the other. This one number therefore tells all three
    // apart.
    EXPECT_NEAR(screen->button("settings")->imageView()->transform().b, quarter.b, 1e-9);
    EXPECT_EQ(screen->bubble()->calloutOrientation(), 2) << "the arrow points at the shutter";
    // Face up is no turn.
    DeviceOrientationSource::shared().report(5);
    settle();
    EXPECT_EQ(screen->lastDeviceOrientation(), 3);

    shoot(sampleJpeg("1.jpg"));
    EXPECT_EQ(set->capturedOrientation(), ImageOrientationUp) << "landscape left at the shot";
    EXPECT_EQ(camera->lastOrientation(), ImageOrientationUp);
    DeviceOrientationSource::shared().report(1);
    settle(0.3);
    EXPECT_EQ(screen->lastDeviceOrientation(), 3) << "controls stay after the first shot";
    EXPECT_NEAR(screen->button("settings")->imageView()->transform().b, quarter.b, 1e-9);
    EXPECT_EQ(screen->pictureOrientation(), 1) << "the next picture follows the device";
    EXPECT_FALSE(screen->bubbleWarning()->isHidden()) << "a new holding counts as a turn";
}

TEST_F(CaptureFlowTest, BadPicturesAreRefusedAndTheShutterWorksAgain) {
    closeInfo();
    Bytes truncated = sampleJpeg("1.jpg");
    // Half of the bytes keep the start of the JPEG but lose the rest, so the screen does receive
    // data and the refusal comes from decoding, unlike the row with no data at all.
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* what;
        std::optional<Bytes> still;
        const char* logLine;
    } cases[] = {
        {"no picture", std::nullopt, "Cannot access imageData!"},
        {"truncated JPEG", truncated, "Cannot create image!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a line logged by the case before cannot satisfy this
        // one.
        ScopedLogCapture log;
        camera->queueStill(c.still);
        tap("capture");
        waitForStill();
        EXPECT_TRUE(log.contains(c.logLine));
        EXPECT_EQ(screen->capturedCount(), 0);
        EXPECT_TRUE(enabled("capture"));
        EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    }
    // A picture of another size than the first is not stored.
    shoot(sampleJpeg("1.jpg", 400));
    ScopedLogCapture log;
    // At 320 pixels wide instead of 400 this picture decodes well, so it gets past both refusals
    // above and is turned down for its size alone.
    shoot(sampleJpeg("2.jpg", 320));
    EXPECT_EQ(screen->capturedCount(), 1);
    EXPECT_TRUE(log.contains("Images must have the same size!"));
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts().front()->title(), "Picture not used");
    AlertView::visibleAlerts().front()->dismiss();
    EXPECT_TRUE(enabled("capture"));
    // No camera at all: the shutter stays usable and nothing happens.
    screen->stopCapture();
    // The device is taken away between stop and start, so the start finds no camera while the one
    // picture already taken stays in the set.
    CaptureDevice::setDefaultDevice(nullptr);
    screen->startCapture();
    tap("capture");
    settle();
    EXPECT_TRUE(enabled("capture"));
    EXPECT_EQ(screen->capturedCount(), 1);
}

TEST_F(CaptureFlowTest, AFailedWriteOfTheTemporaryFilesKeepsThePicturesInMemory) {
    closeInfo();
    shoot(sampleJpeg("1.jpg"));
    shoot(sampleJpeg("2.jpg"));
    // The documents folder disappears under the set (a lost disk): writing fails. The pictures
    // are processed from memory, and the save later says what is wrong with the folder; no alert
    // here, which would stack on the processing screen with a cause of its own. The pictures
    // taken so far are on disk first.
    set->queue().sync([] {});
    std::filesystem::remove_all(home.root());
    // With a plain file in the folder's place, nothing can be created below that path, so the
    // write of the last picture is sure to fail.
    std::ofstream(home.root()) << "not a folder";
    shoot(sampleJpeg("back.jpg"));
    EXPECT_EQ(handOvers, 1);
    set->queue().sync([] {});
    // Runs whatever the queue has passed back to the main loop; an alert raised that way would
    // otherwise come too late for the check below.
    RunLoop::main().drainDispatched();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(set->temporaryFolder(), "");
    ASSERT_TRUE(set->image1() && set->image2() && set->imageBack());
    EXPECT_FALSE(set->image1()->mat().empty());
    EXPECT_FALSE(set->imageBack()->mat().empty());
    // The plain file makes way for an empty folder again, so that the clean-up after the test
    // finds a directory.
    std::filesystem::remove(home.root());
    std::filesystem::create_directories(home.root());
}

TEST_F(CaptureFlowTest, SettingsPanelChoosesTheTimerAndItsDelays) {
    closeInfo();
    tap("settings");
    settle();
    EXPECT_TRUE(screen->settingsShown());
    EXPECT_FALSE(screen->settingsContainerView()->isHidden());
    for (const char* name : {"capture", "settings", "showImages", "finish"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(screen->bubble()->isHidden());
    EXPECT_FALSE(screen->captureDelaySlider()->isEnabled()) << "timer off: no delay to choose";

    output->clearPlayed();
    screen->autoCaptureSlider()->activateItem(1, false);
    EXPECT_TRUE(screen->autoTimerEnabled());
    EXPECT_TRUE(screen->captureDelaySlider()->isEnabled());
    settle(0.6);
    EXPECT_DOUBLE_EQ(screen->ledGreen()->secondImageView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(screen->ledRed()->secondImageView()->alpha(), 0);
    // The switch's middle changes nothing.
    screen->onAutoCaptureChanged(0.5f);
    EXPECT_TRUE(screen->autoTimerEnabled());

    // Each stop of the slider is a delay; a stop out of range counts as the last.
    struct Case {
        int item, delay;
    } cases[] = {{1, 10}, {2, 15}, {3, 20}, {0, 5}, {7, 20}};
    // A stop stands for 5 s times its number plus one: item 2 gives 15 s, and item 7 is taken as
    // item 3, which gives 20 s. Item 0 comes after larger ones because 5 s is also the delay at
    // the start and would match without any change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        screen->onAutoCaptureTimeoutChanged(c.item);
        EXPECT_EQ(screen->captureDelay(), c.delay);
        EXPECT_EQ(screen->autoCaptureLabel()->text(), std::to_string(c.delay));
        // Longer than the 50 ms within which ticks are merged, so the last change of this loop
        // cannot swallow the tick counted below.
        settle(0.1);
    }
    // Two changes within 50 ms give one tick.
    const size_t ticksBefore = output->playedNames().size();
    screen->onAutoCaptureTimeoutChanged(1);
    // No virtual time passes between the two calls, so the second falls within the 50 ms. Only its
    // tick is dropped: item 2 still sets the delay, which is why 15 s is expected further down.
    screen->onAutoCaptureTimeoutChanged(2);
    EXPECT_EQ(output->playedNames().size(), ticksBefore + 1);
    EXPECT_EQ(output->playedNames().back(), "tick");
    EXPECT_FLOAT_EQ(output->played().back().volume, 0.2f);

    // Tapping the dimmed camera area closes the panel; the countdown figure shows.
    screen->settingsOverlay()->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(screen->settingsShown());
    EXPECT_TRUE(screen->settingsContainerView()->isHidden());
    EXPECT_TRUE(enabled("capture"));
    EXPECT_DOUBLE_EQ(screen->autoCaptureLabel()->alpha(), 1);
    EXPECT_EQ(bubbleText(), "Step 1\nTake first picture of object");
    // The shutter starts the timer with the chosen delays (15 s: 15 s first, 12 s between).
    ASSERT_EQ(screen->captureDelay(), 15);
    tap("capture");
    // The panel's delay is in seconds and the timer's in milliseconds, so 15 becomes 15000.
    EXPECT_EQ(screen->autoTimer()->initialDelay(), 15000);
    EXPECT_EQ(screen->autoTimer()->interPictureDelay(), 12000);
    // No still is queued here, so the countdown is ended before it can ask for one.
    screen->autoTimer()->stop();
}

TEST_F(CaptureFlowTest, FlashButtonCyclesOffOnAuto) {
    closeInfo();
    // The flash is off at the start, so the first tap turns it on; the fourth entry shows that the
    // cycle begins again after off.
    const int32_t expected[] = {FlashModeOn, FlashModeAuto, FlashModeOff, FlashModeOn};
    for (int32_t mode : expected) {
        tap("flash");
        EXPECT_EQ(device->flashMode(), mode);
    }
}
