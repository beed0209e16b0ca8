// A stop asked from another thread while the engine runs.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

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

}  // namespace
}  // namespace nembrix
