#include "webcam/WebcamGrabber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace nembrix {
namespace {

// A camera whose largest size is 1920x1080: it delivers frames of the size last asked for
// (clamped to what it has), filled with one blue, green, red colour, and records what it was asked.
class ScriptedStream : public VideoStream {
  public:
    struct Record {
        std::mutex mutex;
        std::vector<cv::Size> sizesAsked;
        double rate = 0;
        int readsAtLargest = 0;
        bool ended = false;
    };
    static constexpr int kLargestWidth = 1920, kLargestHeight = 1080;

    explicit ScriptedStream(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    bool read(cv::Mat& bgr) override {
        // A camera waits for its next frame; this keeps the grabbing thread from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(record_->mutex);
        if (record_->ended)
            return false;
        bgr = cv::Mat(size_, CV_8UC3, cv::Scalar(10, 20, 30));
        if (size_ == cv::Size(kLargestWidth, kLargestHeight))
            ++record_->readsAtLargest;
        return true;
    }
    void setFrameSize(int width, int height) override {
        std::lock_guard lock(record_->mutex);
        record_->sizesAsked.emplace_back(width, height);
        size_ = {std::min(width, kLargestWidth), std::min(height, kLargestHeight)};
    }
    void setFramesPerSecond(double rate) override {
        std::lock_guard lock(record_->mutex);
        record_->rate = rate;
    }
    cv::Size frameSize() const override { return size_; }

  private:
    std::shared_ptr<Record> record_;
    cv::Size size_{1280, 720};  // the driver's default before anyone asks
};

class WebcamGrabberTest : public ::testing::Test {
  protected:
    std::unique_ptr<WebcamGrabber> start() {
        return std::make_unique<WebcamGrabber>(std::make_unique<ScriptedStream>(record));
    }
    // Waits (bounded) for a frame numbered above `after`; its number, 0 when none came.
    static uint64_t waitForFrameAfter(const WebcamGrabber& grabber, uint64_t after, cv::Mat* rgb) {
        for (int i = 0; i < 20000; ++i) {
            const uint64_t number = grabber.newestFrame(rgb);
            if (number > after)
                return number;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
    static cv::Mat answerOf(std::future<cv::Mat>& answer) {
        if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the still was never answered";
            return {};
        }
        return answer.get();
    }
    std::shared_ptr<ScriptedStream::Record> record = std::make_shared<ScriptedStream::Record>();
};

TEST_F(WebcamGrabberTest, ThePreviewRunsAtALightSizeAndRateInRedGreenBlue) {
    auto grabber = start();
    {
        std::lock_guard lock(record->mutex);
        ASSERT_FALSE(record->sizesAsked.empty());
        EXPECT_EQ(record->sizesAsked.front(), cv::Size(kWebcamPreviewWidth, kWebcamPreviewHeight));
        EXPECT_EQ(record->rate, kWebcamPreviewFramesPerSecond);
    }
    EXPECT_EQ(grabber->previewSize(), cv::Size(640, 480));
    cv::Mat first, second;
    const uint64_t number = waitForFrameAfter(*grabber, 0, &first);
    ASSERT_GT(number, 0u);
    EXPECT_EQ(first.size(), cv::Size(640, 480));
    EXPECT_EQ(first.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
    ASSERT_GT(waitForFrameAfter(*grabber, number, &second), number);
    EXPECT_NE(first.data, second.data) << "each frame is a matrix of its own";
}

TEST_F(WebcamGrabberTest, AStillIsTakenAtTheLargestSizeAndThePreviewComesBack) {
    auto grabber = start();
    ASSERT_GT(waitForFrameAfter(*grabber, 0, nullptr), 0u);
    auto answer = grabber->requestLargestFrame();
    const cv::Mat still = answerOf(answer);
    ASSERT_EQ(still.size(), cv::Size(1920, 1080));
    EXPECT_EQ(still.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
    {
        std::lock_guard lock(record->mutex);
        // The frames right after the switch are thrown away while the camera settles.
        EXPECT_EQ(record->readsAtLargest, kWebcamFramesToSettle + 1);
        EXPECT_EQ(record->sizesAsked.back(), cv::Size(640, 480));
    }
    cv::Mat after;
    const uint64_t afterStill = grabber->newestFrame(nullptr);
    ASSERT_GT(waitForFrameAfter(*grabber, afterStill, &after), afterStill);
    EXPECT_EQ(after.size(), cv::Size(640, 480));
}

TEST_F(WebcamGrabberTest, StillsAskedOfAnEndedOrStoppedCameraAreAnsweredEmpty) {
    {
        auto grabber = start();
        ASSERT_GT(waitForFrameAfter(*grabber, 0, nullptr), 0u);
        {
            std::lock_guard lock(record->mutex);
            record->ended = true;  // unplugged
        }
        auto pending = grabber->requestLargestFrame();
        EXPECT_TRUE(answerOf(pending).empty());
        auto later = grabber->requestLargestFrame();
        EXPECT_TRUE(answerOf(later).empty());
    }
    // Stopped with a still still asked for: it is answered, not left waiting. Whether the thread
    // took it first is a race, so either a full still or an empty one.
    record = std::make_shared<ScriptedStream::Record>();
    std::future<cv::Mat> pending;
    {
        auto grabber = start();
        pending = grabber->requestLargestFrame();
    }
    const cv::Mat answer = answerOf(pending);
    EXPECT_TRUE(answer.empty() || answer.size() == cv::Size(1920, 1080));
}

}  // namespace
}  // namespace nembrix
