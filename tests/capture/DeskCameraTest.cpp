#include "capture/CaptureFixture.h"

using namespace nembrix;

namespace {
// A picture as a webcam delivers it: landscape pixels, upright, untagged.
Bytes uprightJpeg(ImageOrientation tag = ImageOrientationUp) {
    cv::Mat pixels(120, 160, CV_8UC3, cv::Scalar(30, 90, 150));
    return encodeJpeg(pixels, tag, 90);
}
}  // namespace

// The capture screen with a camera fixed to the world (webcam, folder camera) instead of a
// phone's.
class DeskCameraTest : public CaptureFixture {
  protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        closeInfo();
        useCamera(true);
    }
    void useCamera(bool opens) {
        screen->stopCapture();
        CameraCapabilities onTheDesk = fullCameraCapabilities();
        onTheDesk.fixedToWorld = true;
        camera->setOpens(opens);
        device = std::make_shared<CaptureDevice>("desk", onTheDesk, camera);
        CaptureDevice::setDefaultDevice(device);
        screen->startCapture();
        settle();
    }
    void expectNoCameraExplained();
};

TEST_F(DeskCameraTest, PicturesAreUprightWhicheverWayTheWindowIsTurned) {
    ASSERT_TRUE(screen->captureManager()->previewLayer());
    EXPECT_FALSE(screen->captureManager()->previewLayer()->previewOrientation())
        << "frames are shown by their own tag";
    // The three shots of a set, the window turned another way for each.
    const struct {
        int device;
        const char* name;
    } turns[] = {{4, "landscape right"}, {1, "portrait"}, {2, "upside down"}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        DeviceOrientationSource::shared().report(turn.device);
        settle();
        shoot(uprightJpeg());
        EXPECT_EQ(camera->lastOrientation(), ImageOrientationUp);
        if (turn.device == 4) {
            // The set takes the first picture's own tag, not the window's turn at that moment,
            // and the ghost over the preview lies as the scene does: landscape.
            EXPECT_EQ(set->capturedOrientation(), ImageOrientationUp);
            ASSERT_TRUE(screen->ghostImageView()->image());
            const Size ghost = screen->ghostImageView()->image()->size();
            EXPECT_GT(ghost.width, ghost.height);
        }
    }
    EXPECT_EQ(handOvers, 1);
}

TEST_F(DeskCameraTest, AFolderPictureKeepsItsOwnTagForTheSet) {
    // A file from a phone in the camera folder: stored sideways, tagged to be shown upright.
    DeviceOrientationSource::shared().report(3);
    settle();
    shoot(uprightJpeg(ImageOrientationRight));
    EXPECT_EQ(set->capturedOrientation(), ImageOrientationRight);
    ASSERT_TRUE(screen->ghostImageView()->image());
    const Size ghost = screen->ghostImageView()->image()->size();
    EXPECT_LT(ghost.width, ghost.height) << "turned upright by its tag";
}

TEST_F(DeskCameraTest, TheScreenTurnsWithTheWindowAndItsControlsStayUpright) {
    EXPECT_EQ(screen->supportedInterfaceOrientations(), unsigned(OrientationMaskAll));
    DeviceOrientationSource::shared().report(3);
    settle();
    EXPECT_TRUE(isLandscape(Application::shared().statusBarOrientation()));
    EXPECT_EQ(screen->view()->bounds().size, (Size{568, 320}));
    const Rect bar = screen->button("capture")->superview()->frame();
    EXPECT_DOUBLE_EQ(bar.width(), 568) << "the button bar spans the turned screen";
    EXPECT_DOUBLE_EQ(bar.maxY(), 320) << "and keeps to its bottom";
    // The shutter keeps between the timer and finish buttons, and finish keeps to the right edge.
    const Rect shutter = screen->button("capture")->frame();
    const Rect timer = screen->button("settings")->frame();
    const Rect finish = screen->button("finish")->frame();
    EXPECT_GT(shutter.minX(), timer.maxX() + 100);
    EXPECT_LT(shutter.maxX(), finish.minX());
    EXPECT_DOUBLE_EQ(finish.maxX(), 568 - 6);
    EXPECT_TRUE(screen->button("settings")->imageView()->transform().isIdentity());
    EXPECT_TRUE(screen->button("info")->transform().isIdentity());
}

TEST_F(DeskCameraTest, WithoutACameraTheScreenSaysSoAndTheShutterExplains) {
    EXPECT_TRUE(screen->noCameraLabel()->isHidden()) << "a camera opened";
    useCamera(false);
    expectNoCameraExplained();
}

// A webcam is started after the screen shows; a start that fails then is told as no camera.
TEST_F(DeskCameraTest, ACameraThatFailsWhileStartingIsExplainedTheSameWay) {
    EXPECT_TRUE(screen->noCameraLabel()->isHidden());
    camera->failAfterOpening();
    settle();
    expectNoCameraExplained();
}

void DeskCameraTest::expectNoCameraExplained() {
    EXPECT_FALSE(screen->noCameraLabel()->isHidden());
    EXPECT_NE(screen->noCameraLabel()->text().find("--camera-dir"), std::string::npos);
    tap("capture");
    settle();
    const auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), kNoCameraTitle);
    EXPECT_NE(alerts.front()->message().find("--camera-dir"), std::string::npos);
    EXPECT_TRUE(enabled("capture")) << "the shutter is not left dead";
    EXPECT_EQ(camera->stillsTaken(), 0);
}
