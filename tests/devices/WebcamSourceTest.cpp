/*
 * Runs WebcamFrameSource against a scripted module instead of a real camera. The module's
 * functions reach the test through two globals: `state` says what the camera delivers and counts
 * the calls, and `gate` can hold back a start. The source opens its camera on a separate thread,
 * so open() returning true only means that a start is under way, and waitUntilOpened() tells how
 * it ended. The tests follow frames and stills through the source, then the order of opening and
 * closing.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>

#include "imageio/JpegCodec.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/devices/CameraSources.h"

// The scripted module's camera.
struct NembrixWebcam {
    int index = 0;
};

namespace nembrix {
namespace {

// A webcam module the test scripts through one shared state: the table holds plain functions.
struct ScriptedModuleState {
    bool refuses = false;
    // Zero means that no frame has come yet. A test announces a new frame by raising the number.
    uint64_t frameNumber = 0;
    cv::Mat preview;  // red, green, blue
    cv::Mat large;    // empty: the large frame does not come
    int largeRequests = 0;
    // Only successful starts count as opened; a refused one leaves both counters alone.
    int opened = 0, closed = 0;
};
ScriptedModuleState state;

// Holds the scripted camera's start until the test lets it go, as a driver starting slowly would.
struct StartGate {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex. The gate is open by default, so a start passes straight through unless
    // a test shuts it.
    bool shut = false;
    void close() {
        std::lock_guard lock(mutex);
        shut = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            shut = false;
        }
        // Notifying after the lock is given up lets the woken thread take the mutex at once.
        changed.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex);
        // The condition is checked under the lock before and after each wait, so neither an early
        // release nor a spurious wakeup does harm.
        changed.wait(lock, [this] { return !shut; });
    }
};
StartGate gate;

// Bounds the waits for a start; a start here takes microseconds unless the gate holds it.
constexpr double kStartBound = 30;

// The step is the length of a row in bytes and is passed apart from the width, since a row may be
// padded. For the 640 pixel preview it is 640 * 3 = 1920.
void passFrame(const cv::Mat& rgb, NembrixWebcamFrameSink sink, void* context) {
    sink(context, rgb.cols, rgb.rows, rgb.step[0], rgb.data);
}

// The entries are matched by position, so they must keep the order of the interface's members. The
// lambdas capture nothing, which is what lets them convert to plain function pointers.
const NembrixWebcamInterface kScriptedModule = {
    NEMBRIX_WEBCAM_INTERFACE_VERSION,
    sizeof(NembrixWebcamInterface),
    [](int index, char* error, size_t errorSize) -> NembrixWebcam* {
        // This comes first, so a start held at the gate has not yet read or counted anything in
        // `state`.
        gate.pass();
        if (state.refuses) {
            std::snprintf(error, errorSize, "busy");
            return nullptr;
        }
        ++state.opened;
        // The camera leaves as a raw pointer that the caller owns until it hands it to the close
        // function below.
        return std::make_unique<NembrixWebcam>(NembrixWebcam{index}).release();
    },
    [](NembrixWebcam* webcam) {
        // Takes back the pointer that opening released and deletes the camera on return.
        const std::unique_ptr<NembrixWebcam> owned(webcam);
        ++state.closed;
    },
    [](const NembrixWebcam*, int* width, int* height) {
        *width = state.preview.cols;
        *height = state.preview.rows;
    },
    [](NembrixWebcam*, uint64_t known, NembrixWebcamFrameSink sink, void* context) {
        // The caller passes the number of the frame it already has. At frame 1, a known 0 gets the
        // pixels and the answer 1; a known 1 gets the same answer without pixels.
        if (state.frameNumber > known)
            passFrame(state.preview, sink, context);
        return state.frameNumber;
    },
    [](NembrixWebcam*, int, NembrixWebcamFrameSink sink, void* context) {
        // Counted before the outcome is known, so a test also sees an attempt that brought no
        // frame.
        ++state.largeRequests;
        if (state.large.empty())
            return 0;
        passFrame(state.large, sink, context);
        return 1;
    },
};

class WebcamSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a new fixture, but `state` is global and would carry frames and counters
        // over from the test before.
        state = {};
        // cv::Mat takes rows before columns, while cv::Size takes the width first: this is the
        // 640x480 frame of the checks below.
        state.preview = cv::Mat(480, 640, CV_8UC3, cv::Scalar(200, 100, 50));
    }
    WebcamFrameSource source{0, &kScriptedModule};
};

// The preview layer notices a new frame by its pixels' address: a frame is copied out of the
// module once, and asking again without a new one gives the same pixels.
TEST_F(WebcamSourceTest, EachPreviewFrameIsCopiedOnce) {
    ASSERT_TRUE(source.open());
    ASSERT_TRUE(source.waitUntilOpened(kStartBound));
    EXPECT_FALSE(source.previewFrame()) << "no frame yet";
    state.frameNumber = 1;
    const auto first = source.previewFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixels().size(), cv::Size(640, 480));
    EXPECT_EQ(first->pixels().at<cv::Vec3b>(0, 0), cv::Vec3b(200, 100, 50));
    EXPECT_EQ(first->imageOrientation(), ImageOrientationUp);
    const auto again = source.previewFrame();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels().data, first->pixels().data);

    state.frameNumber = 2;
    state.preview = cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    const auto next = source.previewFrame();
    ASSERT_TRUE(next);
    // `first` still holds its pixels, so their memory cannot have been reused and a new address
    // does mean a new copy.
    EXPECT_NE(next->pixels().data, first->pixels().data);
    EXPECT_EQ(next->pixels().at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(first->pixels().at<cv::Vec3b>(0, 0), cv::Vec3b(200, 100, 50))
        << "a frame handed out stays as it was";
}

TEST_F(WebcamSourceTest, StillsComeFromTheLargestFrameAtThePhotoPresetElseFromThePreview) {
    const struct {
        const char* what;
        std::string preset;
        bool largeComes;
        bool anyFrame;
        int largeRequests;
        cv::Size still;  // 0x0: no still
    } cases[] = {
        {"photo preset", "photo", true, true, 1, {1920, 1080}},
        {"photo preset, the large frame fails: the preview stands in",
         "photo",
         false,
         true,
         1,
         {640, 480}},
        {"another preset: the preview frame", "high", true, true, 0, {640, 480}},
        {"no frame at all", "photo", false, false, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the state is cleared by hand. Otherwise a large frame or
        // a request count would leak into the next case.
        SetUp();
        ASSERT_TRUE(source.open());
        source.setPreset(c.preset);
        state.frameNumber = c.anyFrame ? 1 : 0;
        if (c.largeComes)
            state.large = cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(10, 20, 30));
        // Nothing here waits for the start, so takeStill has to cope with a camera that is still
        // opening.
        const auto jpeg = source.takeStill(ImageOrientationLeft);
        EXPECT_EQ(state.largeRequests, c.largeRequests);
        if (c.still.area() == 0) {
            EXPECT_FALSE(jpeg);
            continue;
        }
        ASSERT_TRUE(jpeg);
        const auto picture = decodeJpeg(jpeg->data(), jpeg->size(), "still");
        ASSERT_TRUE(picture);
        // The size is not swapped although the picture is turned left: the pixels stay as they
        // came and the orientation is only a tag.
        EXPECT_EQ(picture->pixels().size(), c.still);
        EXPECT_EQ(picture->imageOrientation(), ImageOrientationLeft) << "tagged as asked";
    }
}

TEST_F(WebcamSourceTest, ARefusingCameraFailsAfterOpeningAndSaysSoOnTheMainThread) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    bool posted = false;
    NotificationCenter::defaultCenter().addObserver(this, kCameraDidFailToOpenNotification,
                                                    [&](const Notification&) { posted = true; });
    state.refuses = true;
    EXPECT_TRUE(source.open()) << "the start runs on its own thread";
    EXPECT_FALSE(source.waitUntilOpened(kStartBound));
    EXPECT_TRUE(source.failedToOpen());
    EXPECT_FALSE(source.takeStill(ImageOrientationUp));
    EXPECT_FALSE(source.previewFrame());
    // The wait above does not run the main loop. The notification is awaited by running it here,
    // until the observer has set the flag.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return posted; }, kStartBound));
    // The observer refers to a local variable, so it must be gone before the test returns.
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(WebcamSourceTest, AnOpenedCameraIsClosedOnceAndOpeningAgainClosesItFirst) {
    {
        WebcamFrameSource other(3, &kScriptedModule);
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(other.waitUntilOpened(kStartBound));
        ASSERT_TRUE(other.open());
        // Checked without waiting: the first camera has to be closed by the time the second open()
        // returns.
        EXPECT_EQ(state.closed, 1) << "opening again closes the camera first";
        ASSERT_TRUE(other.waitUntilOpened(kStartBound));
        EXPECT_FALSE(other.failedToOpen());
        other.close();
        EXPECT_EQ(state.closed, 2);
        EXPECT_FALSE(other.previewFrame());
    }
    EXPECT_EQ(state.opened, 2);
    EXPECT_EQ(state.closed, 2) << "closed once, not again when it goes";
}

// A person may leave the capture screen (closing the camera) while it still starts.
TEST_F(WebcamSourceTest, ACloseDuringTheStartClosesTheCameraWhenItComesAndReopeningKeepsIt) {
    state.frameNumber = 1;
    {
        WebcamFrameSource slow(1, &kScriptedModule);
        // The gate is shut before open(), so the start cannot slip through ahead of the close.
        gate.close();
        ASSERT_TRUE(slow.open());
        // This must return while the start is still held. If it waited for the start, the release
        // below would never be reached.
        slow.close();
        gate.release();
        EXPECT_FALSE(slow.waitUntilOpened(kStartBound));
        EXPECT_FALSE(slow.failedToOpen()) << "not a failure: nobody wants it any more";
        EXPECT_FALSE(slow.previewFrame());
    }
    EXPECT_EQ(state.opened, 1);
    EXPECT_EQ(state.closed, 1) << "the start that came after the close closed its camera";

    // The first source has been destroyed by now, so the counters can start again from zero.
    state = {};
    state.preview = cv::Mat(480, 640, CV_8UC3, cv::Scalar(7, 8, 9));
    state.frameNumber = 1;
    WebcamFrameSource reopened(2, &kScriptedModule);
    gate.close();
    ASSERT_TRUE(reopened.open());
    reopened.close();
    // The start is still held at the gate, so this open() takes it over instead of beginning a
    // second one, and the close in between no longer counts.
    ASSERT_TRUE(reopened.open());
    gate.release();
    ASSERT_TRUE(reopened.waitUntilOpened(kStartBound));
    EXPECT_TRUE(reopened.previewFrame());
    EXPECT_EQ(state.opened, 1) << "one start serves the close and the open again";
    EXPECT_EQ(state.closed, 0);
}

}  // namespace
}  // namespace nembrix
