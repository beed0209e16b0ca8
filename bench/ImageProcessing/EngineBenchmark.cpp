// The engine at the size the capture screen hands it (2000x1500): the whole pipeline, and the
// render alone next to OpenCV's multi-band blender and a plain copy of the two level-0 pyramids.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#include <random>
#include <thread>

#include "BenchSupport.h"
#include "ImageProcessing/ImageStitcher.h"
#include "common/Log.h"
#include "imageio/JpegCodec.h"

namespace nembrix {
namespace {

constexpr int kWidth = 2000, kHeight = 1500;

// The street sample set (people walking in front of a fixed camera) scaled to 2000x1500.
struct BenchSet {
    cv::Mat picture1, picture2, background;
};

cv::Mat loadScaled(const char* name) {
    return loadSampleScaled(std::string("street/") + name, cv::Size(kWidth, kHeight));
}

const BenchSet& benchSet() {
    static const BenchSet set{loadScaled("1.jpg"), loadScaled("2.jpg"), loadScaled("back.jpg")};
    return set;
}

bool runPipeline(ImageStitcher& stitcher, bool withBackground, cv::Mat& result) {
    const BenchSet& set = benchSet();
    stitcher.clear();
    if (!stitcher.process(nullptr, withBackground ? set.background : cv::Mat(), set.picture1,
                          set.picture2, cv::Mat(), cv::Mat(), false) ||
        !stitcher.finalizeProcessing(150.0f, true)) {
        return false;
    }
    if (!withBackground) {
        stitcher.selectOptionMask(2);
    }
    result = stitcher.renderWithMask(stitcher.maskFinal());
    return !result.empty();
}

// process + finalizeProcessing + one render. Arguments: with background (0/1), threads.
void BM_Pipeline(benchmark::State& state) {
    silenceLog();
    const bool withBackground = state.range(0) != 0;
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(1)));
    benchSet();
    ImageStitcher stitcher;
    cv::Mat result;
    for (auto _ : state) {
        if (!runPipeline(stitcher, withBackground, result)) {
            state.SkipWithError("pipeline failed");
            break;
        }
        benchmark::DoNotOptimize(result.data);
    }
    cv::setNumThreads(previousThreads);
}
BENCHMARK(BM_Pipeline)
    ->ArgNames({"background", "threads"})
    ->Args({1, 2})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// How soon a stop ends a 1000-pixel run: a stop at a random moment of process +
// finalizeProcessing (from another thread, as the processing screen's Cancel), and the time
// until the run returns. Counters: the worst and the mean over the stops that came in time.
void BM_StopLatency(benchmark::State& state) {
    silenceLog();
    const BenchSet& set = benchSet();
    std::mt19937 random(3);
    double worst = 0, total = 0;
    int stops = 0;
    for (auto _ : state) {
        ImageStitcher stitcher;
        stitcher.setAnalysisResolutionOverride(ImageStitcher::fastAnalysisResolution);
        const auto delay = std::chrono::microseconds(random() % 1500000);
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::chrono::steady_clock::time_point stoppedAt{};
        std::thread stopper([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!finished.wait_for(lock, delay, [&] { return done; })) {
                stoppedAt = std::chrono::steady_clock::now();
                stitcher.stopProcessing();
            }
        });
        const bool completed = stitcher.process(nullptr, set.background, set.picture1, set.picture2,
                                                cv::Mat(), cv::Mat(), false) &&
                               stitcher.finalizeProcessing(150.0f, true);
        const auto end = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_one();
        stopper.join();
        if (!completed && stoppedAt != std::chrono::steady_clock::time_point{}) {
            const double ms = std::chrono::duration<double, std::milli>(end - stoppedAt).count();
            worst = std::max(worst, ms);
            total += ms;
            ++stops;
        }
    }
    state.counters["stops"] = stops;
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = stops ? total / stops : 0;
}
BENCHMARK(BM_StopLatency)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// A finalized background-mode set: the cropped full pictures and the final mask.
struct RenderSet {
    ImageStitcher stitcher;
    cv::Mat mask;
    cv::Mat picture1, picture2;  // 8-bit three-channel, as the multi-band blender takes them
};

RenderSet& renderSet() {
    static RenderSet set;
    static const bool ready = [] {
        silenceLog();
        cv::Mat result;
        if (!runPipeline(set.stitcher, true, result)) {
            std::fprintf(stderr, "pipeline failed\n");
            std::exit(1);
        }
        set.mask = set.stitcher.maskFinal().clone();
        cv::cvtColor(set.stitcher.image1Full(), set.picture1, cv::COLOR_RGBA2RGB);
        cv::cvtColor(set.stitcher.image2Full(), set.picture2, cv::COLOR_RGBA2RGB);
        return true;
    }();
    (void)ready;
    return set;
}

// renderWithMask as the image set uses it: the previous result is held while the next renders.
void BM_RenderWithMask(benchmark::State& state) {
    RenderSet& set = renderSet();
    cv::Mat held = set.stitcher.renderWithMask(set.mask);
    for (auto _ : state) {
        held = set.stitcher.renderWithMask(set.mask);
        benchmark::DoNotOptimize(held.data);
    }
    state.counters["pixels"] = set.mask.total();
}
BENCHMARK(BM_RenderWithMask)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV's multi-band blender on the same pictures and mask, at the same number of pyramid levels.
void BM_MultiBandBlender(benchmark::State& state) {
    RenderSet& set = renderSet();
    const cv::Mat inverse = 255 - set.mask;
    const cv::Rect frame(0, 0, set.mask.cols, set.mask.rows);
    for (auto _ : state) {
        cv::detail::MultiBandBlender blender(false, 2);
        blender.prepare(frame);
        blender.feed(set.picture2, set.mask, cv::Point(0, 0));
        blender.feed(set.picture1, inverse, cv::Point(0, 0));
        cv::Mat result, resultMask;
        blender.blend(result, resultMask);
        benchmark::DoNotOptimize(result.data);
    }
}
BENCHMARK(BM_MultiBandBlender)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory-bandwidth floor: copying the two 16-bit level-0 pyramids once.
void BM_CopyLevel0Pyramids(benchmark::State& state) {
    RenderSet& set = renderSet();
    cv::Mat left, right;
    set.picture2.convertTo(left, CV_16S);
    set.picture1.convertTo(right, CV_16S);
    cv::Mat leftCopy(left.size(), left.type()), rightCopy(right.size(), right.type());
    for (auto _ : state) {
        left.copyTo(leftCopy);
        right.copyTo(rightCopy);
        benchmark::DoNotOptimize(leftCopy.data);
        benchmark::DoNotOptimize(rightCopy.data);
    }
    state.SetBytesProcessed(state.iterations() * 2 * left.total() * left.elemSize());
}
BENCHMARK(BM_CopyLevel0Pyramids)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace nembrix
