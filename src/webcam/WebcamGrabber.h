#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <opencv2/core.hpp>

#include "webcam/VideoStream.h"

namespace nembrix {

// The preview's size and rate: enough for the phone-sized screen, light on the USB bus and the
// processor.
inline constexpr int kWebcamPreviewWidth = 640, kWebcamPreviewHeight = 480;
inline constexpr double kWebcamPreviewFramesPerSecond = 15;
// Asking for more than any camera has makes the driver settle on its largest size.
inline constexpr int kLargerThanAnyCamera = 100000;
// Frames thrown away after a change of size, while exposure settles and old buffers drain.
inline constexpr int kWebcamFramesToSettle = 3;

// Keeps the newest frame of a video stream on a thread of its own, at the preview's size and
// rate. A still at the largest size is asked of that thread, which switches the stream over for
// it and back.
class WebcamGrabber {
  public:
    // Sets the preview's size and rate on `stream` and starts reading it.
    explicit WebcamGrabber(std::unique_ptr<VideoStream> stream);
    // Stops the thread; a still still asked for is answered with an empty frame.
    ~WebcamGrabber();
    WebcamGrabber(const WebcamGrabber&) = delete;
    WebcamGrabber& operator=(const WebcamGrabber&) = delete;

    cv::Size previewSize() const { return previewSize_; }
    // The newest frame (red, green, blue) and its number, counting from 1; 0 and an empty frame
    // before the first.
    uint64_t newestFrame(cv::Mat* rgb) const;
    // A frame at the largest size, answered by the thread (empty when the stream ends first).
    std::future<cv::Mat> requestLargestFrame();

  private:
    void grabLoop();
    cv::Mat grabLargestFrame();
    void answerPendingRequest();

    std::unique_ptr<VideoStream> stream_;
    cv::Size previewSize_;
    mutable std::mutex mutex_;
    cv::Mat latest_;
    uint64_t frameNumber_ = 0;
    // Stills asked of the thread since its last frame, answered together.
    std::vector<std::promise<cv::Mat>> requests_;
    bool ended_ = false;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace nembrix
