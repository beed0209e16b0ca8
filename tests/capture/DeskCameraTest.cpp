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
};

TEST_F(DeskCameraTest, PicturesAreUprightWhicheverWayTheWindowIsTurned) {
    ASSERT_TRUE(screen->captureManager()->previewLayer());
    EXPECT_FALSE(screen->captureManager()->previewLayer()->previewOrientation())
        << "frames are shown by their own tag";
    const struct {
        int device;
        const char* name;
    } turns[] = {{1, "portrait"}, {3, "landscape left"}, {2, "upside down"}, {4, "landscape right"}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        DeviceOrientationSource::shared().report(turn.device);
        settle();
        camera->queueStill(uprightJpeg());
        tap("capture");
        waitForStill();
        EXPECT_EQ(camera->lastOrientation(), ImageOrientationUp);
    }
    // The set takes the first picture's own tag, not the window's turn at that moment.
    EXPECT_EQ(set->capturedOrientation(), ImageOrientationUp);
    // The ghost over the preview lies as the scene does: landscape.
    const Size ghost = screen->ghostImageView()->image()->size();
    EXPECT_GT(ghost.width, ghost.height);
}

TEST_F(DeskCameraTest, AFolderPictureKeepsItsOwnTagForTheSet) {
    // A file from a phone in the camera folder: stored sideways, tagged to be shown upright.
    DeviceOrientationSource::shared().report(3);
    settle();
    shoot(uprightJpeg(ImageOrientationRight));
    EXPECT_EQ(set->capturedOrientation(), ImageOrientationRight);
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
    const Rect shutter = screen->button("capture")->frame();
    EXPECT_NEAR(shutter.midX(), 568 / 2.0 + 40, 1) << "the shutter stays in the middle";
    EXPECT_TRUE(screen->button("settings")->imageView()->transform().isIdentity());
    EXPECT_TRUE(screen->button("info")->transform().isIdentity());
}

TEST_F(DeskCameraTest, WithoutACameraTheScreenSaysSoAndTheShutterExplains) {
    EXPECT_TRUE(screen->noCameraLabel()->isHidden()) << "a camera opened";
    useCamera(false);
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
