// A stop asked from another thread while the engine runs.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/SyntheticScene.h"
#include "common/Log.h"

namespace nembrix {
namespace {

class CountingReceiver : public ProgressReceiver {
  public:
    void updateProgressFromEngine(float) override { reports.fetch_add(1); }
    std::atomic<int> reports{0};
};

// Whatever the moment of the stop once the run has begun (between any two reports, during the
// final steps or after the end), the run ends at the engine's next progress step: no report
// follows the stop, and a finished run means the stop came after its last step. A stopped engine
// runs again after clear(). (A stop before the run has no effect: process() starts afresh.)
TEST(EngineStop, StopFromAnotherThreadAtAnyMomentEndsTheRun) {
    const SyntheticScene scene = makeSyntheticScene();
    ScopedLogCapture log;
    std::mt19937 random(11);
    for (int round = 0; round < 16; ++round) {
        const bool withBackground = round % 2 == 0;
        const int steps = withBackground ? 20 : 18;  // 0.05 .. 0.99
        const int waitForReports = 1 + static_cast<int>(random() % (steps + 1));
        const int spin = static_cast<int>(random() % 4000000);

        ImageStitcher stitcher;
        stitcher.setAnalysisResolutionOverride(500);
        CountingReceiver receiver;
        std::atomic<bool> ended{false};
        std::atomic<int> reportsAtStop{-1};
        std::thread stopper([&] {
            while (receiver.reports.load() < waitForReports && !ended.load()) {
                std::this_thread::yield();
            }
            // Some way into the stage that follows.
            std::atomic<int> spun{0};
            while (spun.fetch_add(1, std::memory_order_relaxed) < spin) {
            }
            reportsAtStop.store(receiver.reports.load());
            stitcher.stopProcessing();
        });
        const cv::Mat background = withBackground ? scene.background : cv::Mat();
        const bool finished = stitcher.process(&receiver, background, scene.picture1,
                                               scene.picture2, cv::Mat(), cv::Mat(), false) &&
                              stitcher.finalizeProcessing(150.0f, true, &receiver);
        ended.store(true);
        stopper.join();

        const int reports = receiver.reports.load();
        if (finished) {
            EXPECT_EQ(reports, steps) << round;
            EXPECT_GE(reportsAtStop.load(), steps - 1) << round;
        } else {
            EXPECT_TRUE(stitcher.wasStopped()) << round;
            // One report may slip in between the stopper's count and its stop.
            EXPECT_LE(reports - reportsAtStop.load(), 1)
                << round << " waited for " << waitForReports;
        }
        log.clear();
        if (round % 4 == 3) {
            stitcher.clear();
            EXPECT_TRUE(stitcher.process(nullptr, background, scene.picture1, scene.picture2,
                                         cv::Mat(), cv::Mat(), false) &&
                        stitcher.finalizeProcessing(150.0f, true))
                << round;
        }
    }
}

// Stops itself while reporting step number `stopAt` (counted from 1) and notes every report and
// the thread it came from.
class StoppingReceiver : public ProgressReceiver {
  public:
    StoppingReceiver(ImageStitcher& stitcher, int stopAt) : stitcher_(stitcher), stopAt_(stopAt) {}
    void updateProgressFromEngine(float) override {
        threads.push_back(std::this_thread::get_id());
        if (static_cast<int>(threads.size()) == stopAt_) {
            stitcher_.stopProcessing();
        }
    }
    std::vector<std::thread::id> threads;

  private:
    ImageStitcher& stitcher_;
    int stopAt_;
};

// Finalizing a restored set spreads its stages over OpenCV's workers, but its progress steps
// (where a stop takes effect) are reported from the calling thread, and a stop asked during any
// step but the last ends it at the next one.
TEST(EngineStop, RestoredSetStopsAtTheNextStepAndReportsOnTheCallingThread) {
    const SyntheticScene scene = makeSyntheticScene();
    ScopedLogCapture log;
    for (const bool withBackground : {true, false}) {
        const cv::Mat background = withBackground ? scene.background : cv::Mat();
        ImageStitcher analysed;
        analysed.setAnalysisResolutionOverride(500);
        ASSERT_TRUE(analysed.process(nullptr, background, scene.picture1, scene.picture2, cv::Mat(),
                                     cv::Mat(), false) &&
                    analysed.finalizeProcessing(150.0f, true));
        const auto restoreAndFinalize = [&](ProgressReceiver* receiver, ImageStitcher& stitcher) {
            stitcher.setHomographies(analysed.homography1(), analysed.homography2(),
                                     analysed.homography1Full(), analysed.homography2Full());
            return stitcher.restore(withBackground, scene.picture1.clone(), scene.picture2.clone(),
                                    analysed.mask1(), analysed.mask2(), false) &&
                   stitcher.finalizeProcessing(150.0f, true, receiver);
        };
        // 0.90 (the warp), 0.91, 0.92, 0.93, 0.95, 0.98, 0.99.
        constexpr int kSteps = 7;
        for (int stopAt = 1; stopAt <= kSteps + 1; ++stopAt) {
            SCOPED_TRACE(testing::Message() << (withBackground ? "background" : "two pictures")
                                            << ", stop at report " << stopAt);
            ImageStitcher stitcher;
            StoppingReceiver receiver(stitcher, stopAt);
            const bool finished = restoreAndFinalize(&receiver, stitcher);
            EXPECT_EQ(finished, stopAt >= kSteps);
            EXPECT_EQ(static_cast<int>(receiver.threads.size()), std::min(stopAt, kSteps));
            for (const auto& thread : receiver.threads) {
                EXPECT_EQ(thread, std::this_thread::get_id());
            }
        }
    }
}

}  // namespace
}  // namespace nembrix
