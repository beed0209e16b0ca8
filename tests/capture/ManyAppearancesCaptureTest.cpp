// Capturing sets of three to five subject pictures: the appearances setting, the counted step
// bubbles, the required background and the captures as they land in the set.
#include <filesystem>

#include "capture/Appearances.h"
#include "capture/CaptureFixture.h"

using namespace nembrix;

namespace {

// A plain picture of grey level `level` (the size of the street samples' reductions), so a test
// can tell which capture ended up where.
Bytes plainJpeg(int level) {
    const cv::Mat pixels(300, 400, CV_8UC3, cv::Scalar::all(level));
    return encodeJpeg(pixels, ImageOrientationRight, 95);
}
// The grey level of capture pixels, read back from the set.
double levelOf(const std::shared_ptr<ESCapturedImage>& capture) {
    return capture && capture->isInitialized() ? cv::mean(capture->mat())[0] : -1;
}
constexpr int kBackgroundLevel = 240;
int levelOfPicture(int which) {
    return 30 * which;
}

}  // namespace

TEST(CaptureStepText, CountsTheSubjectPicturesThenAsksForTheBackground) {
    const struct {
        int taken, appearances;
        const char* text;
    } cases[] = {
        {0, 2, "Step 1\nTake first picture of object"},
        {1, 2, "Step 2\nTake second picture of object"},
        {2, 2, "Step 3\nTake picture of background"},
        {2, 4, "Step 3\nTake third picture of object"},
        {3, 4, "Step 4\nTake fourth picture of object"},
        {4, 4, "Step 5\nTake picture of background"},
        {4, 5, "Step 5\nTake fifth picture of object"},
        {5, 5, "Step 6\nTake picture of background"},
        {3, 3, "Step 4\nTake picture of background"},
        // Out of range: the count is clamped to 2..5, the pictures taken to the count.
        {0, 9, "Step 1\nTake first picture of object"},
        {7, 5, "Step 6\nTake picture of background"},
        {2, 1, "Step 3\nTake picture of background"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captureStepText(c.taken, c.appearances), c.text)
            << c.taken << " of " << c.appearances;
}

TEST(AppearanceSetting, IsKeptInTheSettingsFileWithTwoAsDefaultAndClamped) {
    TempDir home;
    const std::string file = home.root() + "/settings.json";
    {
        Settings settings(file);
        EXPECT_EQ(savedAppearanceCount(settings), 2) << "nothing chosen yet";
        ASSERT_TRUE(saveAppearanceCount(settings, 4));
    }
    // The next start reads the same file anew.
    Settings restarted(file);
    EXPECT_EQ(savedAppearanceCount(restarted), 4);
    for (const auto& [written, read] : {std::pair{1LL, 2}, {7LL, 5}, {-3LL, 2}, {5LL, 5}}) {
        ASSERT_TRUE(restarted.setInteger("appearances", written));
        EXPECT_EQ(savedAppearanceCount(restarted), read) << written;
    }
    ASSERT_TRUE(restarted.setString("appearances", "many"));
    EXPECT_EQ(savedAppearanceCount(restarted), 2) << "unreadable: the default";
}

TEST(AutoTimerAnnouncements, NameEachSubjectPictureThenTheBackground) {
    EXPECT_EQ(ESAutoTimer::announcementFor(0, 2), "firstPicture");
    EXPECT_EQ(ESAutoTimer::announcementFor(1, 2), "secondPicture");
    EXPECT_EQ(ESAutoTimer::announcementFor(2, 2), "backgroundPicture");
    const char* const five[] = {"firstPicture",  "secondPicture", "thirdPicture",
                                "fourthPicture", "fifthPicture",  "backgroundPicture"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ESAutoTimer::announcementFor(i, 5), five[i]) << i;
    EXPECT_EQ(ESAutoTimer::announcementFor(3, 3), "backgroundPicture");
}

// The panel's choice is kept in the user settings and holds for the next start of the screen.
class AppearancesPanelTest : public CaptureFixture {};

TEST_F(AppearancesPanelTest, TheChoiceIsKeptAndComesBackOnTheNextStart) {
    closeInfo();
    EXPECT_EQ(screen->appearanceCount(), 2);
    EXPECT_EQ(screen->appearancesSlider()->selectedItem(), 0);
    tap("settings");
    settle();
    ASSERT_TRUE(screen->settingsShown());
    screen->onAppearancesChanged(2);
    EXPECT_EQ(screen->appearanceCount(), 4);
    EXPECT_EQ(set->appearanceCount(), 4) << "the empty set takes the choice";
    EXPECT_EQ(savedAppearanceCount(*userSettings), 4);
    EXPECT_EQ(savedAppearanceCount(Settings(userSettings->filePath())), 4) << "on disk";
    tap("closeOverlay");
    settle();

    // The screen made anew, as at the next start of the program.
    window->setRootViewController(nullptr);
    screen.reset();
    settle();
    screen =
        std::make_shared<ESCameraCaptureViewController>(set.get(), store.get(), promotion.get());
    screen->setUserSettings(userSettings.get());
    window->setRootViewController(screen);
    settle();
    EXPECT_EQ(screen->appearanceCount(), 4);
    EXPECT_EQ(screen->appearancesSlider()->selectedItem(), 2);
    EXPECT_EQ(set->appearanceCount(), 4);
}

// Sets of three, four and five subject pictures, one test run per count.
class ManyAppearancesCaptureTest : public CaptureFixture,
                                   public ::testing::WithParamInterface<int> {
  protected:
    void prepareSettings(Settings& settings) override {
        ASSERT_TRUE(saveAppearanceCount(settings, GetParam()));
    }
    int subjects() const { return GetParam(); }

    // The captures of a complete set are where they belong, in the order taken.
    void expectCapturesInOrder() {
        ASSERT_EQ(set->appearanceCount(), subjects());
        for (int which = 1; which <= subjects(); ++which)
            EXPECT_NEAR(levelOf(set->image(which)), levelOfPicture(which), 3) << which;
        EXPECT_NEAR(levelOf(set->imageBack()), kBackgroundLevel, 3);
    }
};

TEST_P(ManyAppearancesCaptureTest, TheShutterTakesEverySubjectPictureThenRequiresTheBackground) {
    closeInfo();
    EXPECT_EQ(bubbleText(), "Step 1\nTake first picture of object");
    for (int which = 1; which <= subjects(); ++which) {
        SCOPED_TRACE(which);
        shoot(plainJpeg(levelOfPicture(which)));
        EXPECT_EQ(screen->capturedCount(), which);
        EXPECT_EQ(bubbleText(), captureStepText(which, subjects()));
        // The background may not be skipped: no finish button at any step.
        EXPECT_FALSE(visible("finish"));
        EXPECT_FALSE(enabled("finish"));
        EXPECT_TRUE(visible("cancel"));
        EXPECT_TRUE(enabled("capture"));
        EXPECT_EQ(handOvers, 0);
    }
    EXPECT_EQ(bubbleText(),
              "Step " + std::to_string(subjects() + 1) + "\nTake picture of background");
    EXPECT_FALSE(screen->bubbleShowsSkipHint());

    // The skip asked for anyway (a stale button, a key) does nothing.
    screen->onFinishCapture();
    settle();
    EXPECT_FALSE(screen->bubbleShowsSkipHint());
    EXPECT_FALSE(visible("finishConfirmation"));
    screen->onFinishCaptureConfirmation();
    settle();
    EXPECT_EQ(handOvers, 0) << "no hand-over without the background";
    EXPECT_EQ(screen->capturedCount(), subjects());

    shoot(plainJpeg(kBackgroundLevel));
    EXPECT_EQ(handOvers, 1);
    set->queue().sync([] {});
    expectCapturesInOrder();
    for (int which = 1; which <= subjects(); ++which) {
        const std::string name = "temp_" + std::to_string(which) + ".jpg";
        EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath(name.c_str()))) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(set->temporaryFilePath("temp_back.jpg")));
}

TEST_P(ManyAppearancesCaptureTest, TheVolumeButtonFollowsTheSameSteps) {
    closeInfo();
    for (int which = 1; which <= subjects() + 1; ++which) {
        SCOPED_TRACE(which);
        camera->queueStill(
            plainJpeg(which <= subjects() ? levelOfPicture(which) : kBackgroundLevel));
        AudioSession::shared().pressVolumeButton(+1);
        settle(0.05);
        waitForStill();
        if (which <= subjects()) {
            EXPECT_EQ(bubbleText(), captureStepText(which, subjects()));
        }
    }
    EXPECT_EQ(handOvers, 1);
    set->queue().sync([] {});
    expectCapturesInOrder();
}

TEST_P(ManyAppearancesCaptureTest, TheTimerAnnouncesAndTakesEveryPicture) {
    closeInfo();
    screen->onAutoCaptureChanged(1);
    ASSERT_TRUE(screen->autoTimerEnabled());
    for (int which = 1; which <= subjects(); ++which)
        camera->queueStill(plainJpeg(levelOfPicture(which)));
    camera->queueStill(plainJpeg(kBackgroundLevel));
    output->clearPlayed();
    tap("capture");
    // Virtual time stands still while the camera thread delivers a picture.
    for (int i = 0; i < 4000 && handOvers == 0; ++i) {
        settle(0.05);
        if (screen->activityIndicator()->isAnimating())
            waitForStill();
    }
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(camera->stillsTaken(), subjects() + 1);
    set->queue().sync([] {});
    expectCapturesInOrder();
    // The announcements, in order, between the countdowns.
    std::vector<std::string> announced;
    for (const std::string& name : output->playedNames())
        if (name.find("Picture") != std::string::npos)
            announced.push_back(name);
    std::vector<std::string> expected;
    for (int i = 0; i <= subjects(); ++i)
        expected.push_back(ESAutoTimer::announcementFor(i, subjects()));
    EXPECT_EQ(announced, expected);
}

INSTANTIATE_TEST_SUITE_P(ThreeToFive, ManyAppearancesCaptureTest, ::testing::Values(3, 4, 5));
