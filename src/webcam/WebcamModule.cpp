// The webcam module: V4L2 cameras through OpenCV's video capture behind the plain C table of
// WebcamInterface.h. Only the entry point is exported.

#include <cstdio>
#include <exception>
#include <memory>

#include <opencv2/videoio.hpp>

#include "webcam/WebcamGrabber.h"
#include "webcam/WebcamInterface.h"

// Completes the type the C header only declares, so callers handle it purely as a pointer.
// Destroying it destroys the grabber, which joins its thread.
struct NembrixWebcam {
    std::unique_ptr<nembrix::WebcamGrabber> grabber;
};

namespace nembrix {
namespace {

// Adapts OpenCV's capture to the interface the grabber drives. The results of set() are not looked
// at; frameSize() asks the device what it settled on instead.
class V4l2VideoStream : public VideoStream {
  public:
    explicit V4l2VideoStream(cv::VideoCapture video) : video_(std::move(video)) {}
    bool read(cv::Mat& bgr) override { return video_.read(bgr); }
    void setFrameSize(int width, int height) override {
        video_.set(cv::CAP_PROP_FRAME_WIDTH, width);
        video_.set(cv::CAP_PROP_FRAME_HEIGHT, height);
    }
    void setFramesPerSecond(double rate) override { video_.set(cv::CAP_PROP_FPS, rate); }
    cv::Size frameSize() const override {
        return {int(video_.get(cv::CAP_PROP_FRAME_WIDTH)),
                int(video_.get(cv::CAP_PROP_FRAME_HEIGHT))};
    }

  private:
    cv::VideoCapture video_;
};

// Hands over the matrix's own pixels without a copy, so the caller's matrix must live until the
// sink returns. step[0] is the distance between rows in bytes: 1920 for a packed row 640 pixels
// wide.
void pass(const cv::Mat& rgb, NembrixWebcamFrameSink sink, void* context) {
    sink(context, rgb.cols, rgb.rows, rgb.step[0], rgb.data);
}

NembrixWebcam* openWebcam(int index, char* error, size_t errorSize) {
    auto fail = [&](const char* reason) -> NembrixWebcam* {
        if (error && errorSize)
            std::snprintf(error, errorSize, "%s", reason);
        return nullptr;
    };
    // Exceptions from OpenCV or from starting the thread end here as an error text, because they
    // must not cross the plain C table.
    try {
        cv::VideoCapture video;
        if (!video.open(index, cv::CAP_V4L2) || !video.isOpened())
            return fail("the device does not open as a V4L2 camera (missing or busy)");
        auto webcam = std::make_unique<NembrixWebcam>();
        webcam->grabber =
            std::make_unique<WebcamGrabber>(std::make_unique<V4l2VideoStream>(std::move(video)));
        // Ownership passes to the caller as a bare pointer, to be given back through closeWebcam.
        return webcam.release();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void closeWebcam(NembrixWebcam* webcam) {
    // Owned again, so it goes here; the grabber's thread stops with it.
    const std::unique_ptr<NembrixWebcam> owned(webcam);
}

void previewSize(const NembrixWebcam* webcam, int* width, int* height) {
    const cv::Size size = webcam->grabber->previewSize();
    *width = size.width;
    *height = size.height;
}

uint64_t newestFrame(NembrixWebcam* webcam, uint64_t known, NembrixWebcamFrameSink sink,
                     void* context) {
    cv::Mat rgb;
    const uint64_t number = webcam->grabber->newestFrame(&rgb);
    // Frames in between are skipped, not queued: with `known` 5 and the newest at 7, the sink gets
    // frame 7 once and 7 is returned. The sink runs on the caller's thread after the grabber's
    // lock is released, so a slow one does not hold up the camera.
    if (number > known && !rgb.empty())
        pass(rgb, sink, context);
    return number;
}

int takeLargestFrame(NembrixWebcam* webcam, int timeoutMilliseconds, NembrixWebcamFrameSink sink,
                     void* context) {
    std::future<cv::Mat> answer = webcam->grabber->requestLargestFrame();
    // Giving up does not withdraw the request: the grabber still takes the still, and its answer
    // is dropped with nobody waiting.
    if (answer.wait_for(std::chrono::milliseconds(timeoutMilliseconds)) !=
        std::future_status::ready)
        return 0;
    const cv::Mat rgb = answer.get();
    // An empty frame is the grabber's answer when the stream ended or the still could not be read.
    if (rgb.empty())
        return 0;
    pass(rgb, sink, context);
    return 1;
}

// The initialisers go by position, so their order must follow the fields of
// NembrixWebcamInterface.
constexpr NembrixWebcamInterface kInterface = {
    NEMBRIX_WEBCAM_INTERFACE_VERSION,
    sizeof(NembrixWebcamInterface),
    openWebcam,
    closeWebcam,
    previewSize,
    newestFrame,
    takeLargestFrame,
};

}  // namespace
}  // namespace nembrix

// C linkage keeps the name unmangled, so it can be looked up as NEMBRIX_WEBCAM_ENTRY_POINT. The
// version has to match exactly: 1 gets the table, 0 or 2 gets null.
extern "C" __attribute__((visibility("default"))) const NembrixWebcamInterface*
nembrix_webcam_interface(uint32_t version) {
    return version == NEMBRIX_WEBCAM_INTERFACE_VERSION ? &nembrix::kInterface : nullptr;
}
