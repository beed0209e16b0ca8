/*
 * Checks the path of a picture from a frame source through device, input and session to the still
 * output and the preview, and the camera that serves files from a folder. Scripted sources supply
 * the frames and stills and record the orientation they were asked for. A still is requested on
 * the test's thread and answered on the camera thread, so the fixture waits on the main loop for
 * it. Previews are rendered into a bitmap and judged by single pixels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "imageio/JpegCodec.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/devices/CameraSources.h"
#include "platform/devices/CaptureSession.h"
#include "test_support/Pictures.h"
#include "test_support/ScriptedCamera.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {

// The size and the tag make the encoded files differ, so tests can tell by comparing bytes which
// one was delivered.
Bytes jpegOf(int width, int height, ImageOrientation tag = ImageOrientationUp) {
    return encodeJpeg(makeTestCard(width, height), tag, 90);
}

}  // namespace

// A mode changes only if the camera has it and the caller holds the lock; a refused setter returns
// false and leaves the old value.
TEST(CaptureDeviceTest, ModesChangeOnlyWhenSupportedAndLocked) {
    auto scripted = std::make_shared<ScriptedFrameSource>();
    struct Case {
        const char* name;
        CameraCapabilities capabilities;
        bool lock;
        bool expected;
    } cases[] = {{"full, locked", fullCameraCapabilities(), true, true},
                 {"full, unlocked", fullCameraCapabilities(), false, false},
                 {"bare, locked", CameraCapabilities{}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own device, so modes and lock do not carry over.
        CaptureDevice device(c.name, c.capabilities, scripted);
        // The starting modes are read, not assumed, as they may differ between full and bare
        // capabilities.
        const int32_t focusBefore = device.focusMode(), flashBefore = device.flashMode();
        if (c.lock) {
            ASSERT_TRUE(device.lockForConfiguration());
        }
        EXPECT_EQ(device.setFocusMode(FocusModeLocked), c.expected);
        EXPECT_EQ(device.setExposureMode(ExposureModeLocked), c.expected);
        EXPECT_EQ(device.setWhiteBalanceMode(WhiteBalanceModeLocked), c.expected);
        EXPECT_EQ(device.setFlashMode(FlashModeAuto), c.expected);
        EXPECT_EQ(device.setTorchMode(TorchModeOn), c.expected);
        EXPECT_EQ(device.setFocusPointOfInterest({0.2, 0.7}), c.expected);
        EXPECT_EQ(device.focusMode(), c.expected ? FocusModeLocked : focusBefore);
        EXPECT_EQ(device.flashMode(), c.expected ? FlashModeAuto : flashBefore);
        // The count tells whether the torch really went on, beyond what the setter returned.
        EXPECT_EQ(device.torchOnCount(), c.expected ? 1 : 0);
        device.unlockForConfiguration();
    }
    CaptureDevice full("full", fullCameraCapabilities(), scripted);
    EXPECT_EQ(full.focusMode(), FocusModeContinuous) << "cameras start focusing continuously";
    // A camera busy elsewhere refuses the lock, and a held lock is not given twice.
    full.setRefusesConfiguration(true);
    EXPECT_FALSE(full.lockForConfiguration());
    full.setRefusesConfiguration(false);
    EXPECT_TRUE(full.lockForConfiguration());
    // The lock is still held from the line before, so even the same caller is refused.
    EXPECT_FALSE(full.lockForConfiguration());
}

class CaptureSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }

    // Asks for a still and waits (bounded) for the camera thread's answer.
    std::optional<std::optional<Bytes>> takeStill(CaptureSession& session,
                                                  StillImageOutput& output) {
        // The result has two layers: an empty outer optional means there was no connection to ask,
        // an empty inner one that the camera gave no picture.
        auto connections = output.connections();
        if (connections.empty())
            return std::nullopt;
        // Set last in the callback and polled by the test, so once it reads true the result and
        // thread written before it are visible here.
        std::atomic<bool> done{false};
        std::optional<Bytes> result;
        std::thread::id thread;
        output.captureStillImageAsynchronously(connections.front(), [&](std::optional<Bytes> jpeg) {
            result = std::move(jpeg);
            thread = std::this_thread::get_id();
            done = true;
        });
        // The wait is bounded, so a camera that never answers fails the test instead of hanging
        // it.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10));
        EXPECT_NE(thread, std::this_thread::get_id()) << "stills arrive on the camera thread";
        (void)session;
        return result;
    }
};

TEST_F(CaptureSessionTest, MissingOrBusyCameraGivesNoInputAndNoConnection) {
    auto source = std::make_shared<ScriptedFrameSource>();
    // The source refuses to open, as a camera in use elsewhere would.
    source->setOpens(false);
    auto device = std::make_shared<CaptureDevice>("busy", fullCameraCapabilities(), source);
    // The first candidate is a null pointer, standing for no camera at all; both must give no
    // input and fill in the error text.
    for (auto candidate : {std::shared_ptr<CaptureDevice>(), device}) {
        std::string error;
        EXPECT_EQ(CaptureDeviceInput::create(candidate, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    // A webcam that is not there behaves the same.
    auto webcam = std::make_shared<CaptureDevice>("webcam", CameraCapabilities{},
                                                  std::make_shared<WebcamFrameSource>(97));
    // The error pointer may be null when the caller does not want the reason.
    EXPECT_EQ(CaptureDeviceInput::create(webcam, nullptr), nullptr);

    CaptureSession session;
    auto output = std::make_shared<StillImageOutput>();
    session.addOutput(output);
    session.startRunning();
    // The session runs, but with no input there is nothing to connect the output to.
    EXPECT_TRUE(output->connections().empty());
    EXPECT_FALSE(session.previewFrame());
}

TEST_F(CaptureSessionTest, StillsComeFromTheCameraThreadTaggedByTheConnection) {
    auto source = std::make_shared<ScriptedFrameSource>();
    auto device = std::make_shared<CaptureDevice>("scripted", fullCameraCapabilities(), source);
    auto session = std::make_shared<CaptureSession>();
    auto input = CaptureDeviceInput::create(device, nullptr);
    ASSERT_TRUE(input);
    // Making the input opens the camera; the session has not been started, or even given the
    // input, yet.
    EXPECT_TRUE(source->isOpen());
    ASSERT_TRUE(session->canAddInput(input));
    session->addInput(input);
    EXPECT_FALSE(session->canAddInput(input)) << "one camera per session";
    auto output = std::make_shared<StillImageOutput>();
    session->addOutput(output);
    session->startRunning();

    const Bytes first = jpegOf(64, 48);
    source->queueStill(first);
    // The second answer in the queue is an empty one: the camera is asked but delivers nothing.
    source->queueStill(std::nullopt);
    struct Case {
        int32_t videoOrientation;
        ImageOrientation tag;
    } orientations[] = {{1, ImageOrientationRight}, {3, ImageOrientationUp}};
    // Video orientation 1 asks the camera for the tag Right, and 3 for Up.
    output->connections().front()->videoOrientation = orientations[0].videoOrientation;
    auto still = takeStill(*session, *output);
    // Checks both layers, the connection and the picture, before the double dereference.
    ASSERT_TRUE(still && *still);
    EXPECT_EQ(**still, first);
    EXPECT_EQ(source->lastOrientation(), orientations[0].tag);

    output->connections().front()->videoOrientation = orientations[1].videoOrientation;
    still = takeStill(*session, *output);
    ASSERT_TRUE(still);
    EXPECT_FALSE(*still) << "the camera delivered nothing";
    EXPECT_EQ(source->lastOrientation(), orientations[1].tag);

    // A stopped session takes no picture; the connection is still there.
    session->stopRunning();
    // A picture is ready, so an empty answer must come from the stopped session and not from an
    // empty queue.
    source->queueStill(first);
    still = takeStill(*session, *output);
    ASSERT_TRUE(still);
    EXPECT_FALSE(*still);
    // The delivered still and the empty one both reached the source; the request to the stopped
    // session did not.
    EXPECT_EQ(source->stillsTaken(), 2);
}

TEST_F(CaptureSessionTest, PreviewIsBlackWithoutAFrameAndShowsTheFrameOtherwise) {
    auto source = std::make_shared<ScriptedFrameSource>();
    auto session = std::make_shared<CaptureSession>();
    session->addInput(CaptureDeviceInput::create(
        std::make_shared<CaptureDevice>("scripted", fullCameraCapabilities(), source), nullptr));
    session->startRunning();
    auto preview = View::create<CaptureVideoPreviewLayer>(session);
    preview->setVideoGravity(VideoGravity::ResizeAspectFill);
    preview->setFrame({0, 0, 40, 30});
    auto colourAtCentre = [&] {
        // Renders afresh on each call, so the same lambda sees the preview before and after a
        // frame is set.
        BitmapRenderer renderer({40, 30}, 1);
        renderer.render(*preview);
        cv::Mat rgba = surfaceToRgba(renderer.context().surface());
        // OpenCV takes the row first: row 15, column 20 is the middle of the 40 by 30 view.
        return rgba.at<cv::Vec4b>(15, 20);
    };
    EXPECT_EQ(colourAtCentre(), cv::Vec4b(0, 0, 0, 255));
    cv::Mat green(30, 40, CV_8UC3, cv::Scalar(0, 200, 0));
    source->setPreview(Picture(green, ImageOrientationUp));
    cv::Vec4b shown = colourAtCentre();
    // The small tolerance leaves room for rounding while the frame is scaled and drawn.
    EXPECT_NEAR(shown[1], 200, 2);
    EXPECT_NEAR(shown[0], 0, 2);

    // Frames are turned a quarter, as a phone's upright camera screen shows its sensor: the
    // frame's top edge runs down the right side.
    cv::Mat halves(30, 40, CV_8UC3, cv::Scalar(0, 0, 255));
    // Channels are in red, green, blue order here, so the top half is red and the bottom half
    // blue.
    halves.rowRange(0, 15).setTo(cv::Scalar(255, 0, 0));
    source->setPreview(Picture(halves, ImageOrientationUp));
    preview->setFrame({0, 0, 30, 40});
    BitmapRenderer renderer({30, 40}, 1);
    renderer.render(*preview);
    cv::Mat rgba = surfaceToRgba(renderer.context().surface());
    // Column 25 of 30 lies in the right half, where the quarter turn puts the frame's red top.
    EXPECT_GT(rgba.at<cv::Vec4b>(20, 25)[0], 200) << "red on the right";
    EXPECT_GT(rgba.at<cv::Vec4b>(20, 5)[2], 200) << "blue on the left";
}

// A camera on the desk does not turn with the window: its stills are upright whatever the
// connection's orientation, and its frames are shown by their own tags.
TEST_F(CaptureSessionTest, ADeskCameraIsUprightWhicheverWayTheDeviceIsHeld) {
    auto source = std::make_shared<ScriptedFrameSource>();
    CameraCapabilities onTheDesk = fullCameraCapabilities();
    onTheDesk.fixedToWorld = true;
    auto device = std::make_shared<CaptureDevice>("desk", onTheDesk, source);
    EXPECT_TRUE(device->isFixedToWorld());
    auto session = std::make_shared<CaptureSession>();
    session->addInput(CaptureDeviceInput::create(device, nullptr));
    auto output = std::make_shared<StillImageOutput>();
    session->addOutput(output);
    // Set before the start, since the check below expects the source to have it once the session
    // runs.
    session->setSessionPreset("photo");
    session->startRunning();
    EXPECT_EQ(source->preset(), "photo") << "the preset reaches the camera as the session starts";
    // With a camera that turns with the device, 1 gave Right; here each of the four must give Up.
    for (int32_t held : {1, 2, 3, 4}) {
        source->queueStill(jpegOf(16, 12));
        output->connections().front()->videoOrientation = held;
        auto still = takeStill(*session, *output);
        ASSERT_TRUE(still && *still) << held;
        EXPECT_EQ(source->lastOrientation(), ImageOrientationUp) << held;
    }

    // A frame stored sideways with a "Right" tag shows upright: its top edge along the top.
    auto preview = View::create<CaptureVideoPreviewLayer>(session);
    // No preview orientation means no quarter turn for the window; the frame's own tag decides.
    preview->setPreviewOrientation(std::nullopt);
    cv::Mat halves(40, 30, CV_8UC3, cv::Scalar(0, 0, 255));
    // The stored frame is 30 wide and 40 high; turned clockwise by its tag it fills the 40 by 30
    // view, with the red left half on top.
    halves.colRange(0, 15).setTo(cv::Scalar(255, 0, 0));  // stored left = shown top
    source->setPreview(Picture(halves, ImageOrientationRight));
    preview->setFrame({0, 0, 40, 30});
    BitmapRenderer renderer({40, 30}, 1);
    renderer.render(*preview);
    cv::Mat rgba = surfaceToRgba(renderer.context().surface());
    EXPECT_GT(rgba.at<cv::Vec4b>(5, 20)[0], 200) << "red on top";
    EXPECT_GT(rgba.at<cv::Vec4b>(25, 20)[2], 200) << "blue below";
}

TEST(FolderCameraTest, DeliversTheFolderJpegsInNameOrderAndStartsOver) {
    TempDir dir;
    const Bytes a = jpegOf(32, 24), b = jpegOf(24, 32, ImageOrientationRight);
    auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(dir.path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    // Written before a.jpeg, so the expected order can't come from the order of creation; the
    // capital extension must be accepted too.
    write("b.JPG", b);
    write("a.jpeg", a);
    // Not a JPEG by name, so it must be left out of the two files counted below.
    write("notes.txt", Bytes{'h', 'i'});
    FolderFrameSource folder(dir.root());
    ASSERT_TRUE(folder.open());
    ASSERT_EQ(folder.files().size(), 2u);
    auto preview = folder.previewFrame();
    ASSERT_TRUE(preview);
    // The preview shows the first file, a, which is 32 wide, and does not use it up: the first
    // still below is a again.
    EXPECT_EQ(preview->pixelWidth(), 32);
    // The third still is the first file again, as the folder starts over after its last.
    const Bytes expected[] = {a, b, a};
    for (const Bytes& e : expected) {
        // Asks for Up each time, yet b must keep its Right tag: the bytes are not encoded anew.
        auto still = folder.takeStill(ImageOrientationUp);
        ASSERT_TRUE(still);
        EXPECT_EQ(*still, e) << "files are delivered unchanged, tag included";
    }
    TempDir empty;
    FolderFrameSource none(empty.root());
    // A folder without pictures does not open, just like one that does not exist, and asking it
    // for a still gives nothing.
    EXPECT_FALSE(none.open());
    EXPECT_FALSE(none.takeStill(ImageOrientationUp));
    FolderFrameSource missing(empty.path("absent"));
    EXPECT_FALSE(missing.open());
}
