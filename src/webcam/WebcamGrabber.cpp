/*
 * Runs one thread that reads the stream, converts each frame to red, green, blue and publishes it
 * under a mutex with a running number. Requests for a large still are queued under the same mutex
 * and answered by that thread between preview frames, so only one thread touches the stream once
 * it has started. When the stream ends, waiting and later requests get an empty frame.
 */
#include "webcam/WebcamGrabber.h"

#include <opencv2/imgproc.hpp>

namespace nembrix {

WebcamGrabber::WebcamGrabber(std::unique_ptr<VideoStream> stream) : stream_(std::move(stream)) {
    stream_->setFrameSize(kWebcamPreviewWidth, kWebcamPreviewHeight);
    stream_->setFramesPerSecond(kWebcamPreviewFramesPerSecond);
    previewSize_ = stream_->frameSize();
    // Started last: the calls above use the stream without a lock, and previewSize_ is never
    // written again, so it can be read without one.
    thread_ = std::thread([this] { grabLoop(); });
}

WebcamGrabber::~WebcamGrabber() {
    // The flag is only looked at between frames, so join() waits for a read in progress, and for a
    // still being taken.
    running_ = false;
    thread_.join();
    answerPendingRequest();
}

uint64_t WebcamGrabber::newestFrame(cv::Mat* rgb) const {
    std::lock_guard lock(mutex_);
    // Only the matrix header is copied and the pixels are shared, which keeps the lock short.
    if (rgb)
        *rgb = latest_;
    return frameNumber_;
}

std::future<cv::Mat> WebcamGrabber::requestLargestFrame() {
    std::promise<cv::Mat> request;
    std::future<cv::Mat> answer = request.get_future();
    std::lock_guard lock(mutex_);
    // Checked under the lock that answerPendingRequest holds while setting ended_, so a request is
    // either queued in time to be answered there or answered here; none is left waiting.
    if (ended_)
        request.set_value(cv::Mat());
    else
        requests_.push_back(std::move(request));
    return answer;
}

void WebcamGrabber::answerPendingRequest() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    for (auto& request : requests_)
        request.set_value(cv::Mat());
    requests_.clear();
}

void WebcamGrabber::grabLoop() {
    cv::Mat bgr, rgb;
    while (running_) {
        // read() waits for the next frame, so this loop runs at the camera's frame rate.
        if (!stream_->read(bgr) || bgr.empty())
            break;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        std::vector<std::promise<cv::Mat>> requests;
        {
            std::lock_guard lock(mutex_);
            // A new matrix each time: readers keep the one they were given.
            latest_ = rgb.clone();
            ++frameNumber_;
            // Taken out under the lock but served after it is released, so newestFrame stays
            // responsive during the slow still. Requests arriving meanwhile wait for the next
            // preview frame.
            requests.swap(requests_);
        }
        if (requests.empty())
            continue;
        const cv::Mat large = grabLargestFrame();
        for (auto& request : requests)
            request.set_value(large);
    }
    answerPendingRequest();
}

cv::Mat WebcamGrabber::grabLargestFrame() {
    stream_->setFrameSize(kLargerThanAnyCamera, kLargerThanAnyCamera);
    cv::Mat bgr, rgb;
    // With 3 frames to settle this reads four times, and only the last result counts. A failed
    // read empties the matrix, so an unsettled earlier frame is not returned in its place.
    for (int i = 0; i <= kWebcamFramesToSettle; ++i)
        if (!stream_->read(bgr))
            bgr.release();
    if (!bgr.empty())
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    stream_->setFrameSize(kWebcamPreviewWidth, kWebcamPreviewHeight);
    return rgb;
}

}  // namespace nembrix
