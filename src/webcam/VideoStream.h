#pragma once

#include <opencv2/core.hpp>

namespace nembrix {

// An opened video device as the grabber drives it. The module's is V4L2 through OpenCV; tests
// give a scripted one.
class VideoStream {
  public:
    virtual ~VideoStream() = default;
    // Waits for the next frame (blue, green, red); false when the stream has ended.
    virtual bool read(cv::Mat& bgr) = 0;
    // Asks for a frame size; the driver picks the nearest it has.
    virtual void setFrameSize(int width, int height) = 0;
    virtual void setFramesPerSecond(double rate) = 0;
    virtual cv::Size frameSize() const = 0;
};

}  // namespace nembrix
