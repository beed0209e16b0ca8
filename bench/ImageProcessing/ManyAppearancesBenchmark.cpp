// A set of five appearances against a set of two, composed whole as `nembrix compose` does
// (process, finalize, the first render), at the capture size: the plant sample's pictures 1..5
// and background, stored sideways like a phone's, scaled to 1500x2000 (2000x1500 shown).
//
// The two sets run alternately in one process (which one goes first alternates too), so that a
// busy machine slows both alike; the counter "five/two" is the ratio of their summed times.
// Per-stage counters (milliseconds per composition) tell what a difference comes from.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ImageProcessing/ImageStitcher.h"
#include "common/ImageOrientation.h"
#include "imageio/JpegCodec.h"

namespace nembrix {
namespace {

// Stored size: the pictures are kept sideways, so this shows as 2000x1500.
const cv::Size kStoredSize(1500, 2000);

struct PlantSet {
    std::vector<cv::Mat> pictures;
    cv::Mat background;
    bool swappedAxes = false;
};

const PlantSet& plantSet(int count) {
    static const std::vector<cv::Mat> pictures = [] {
        std::vector<cv::Mat> all;
        for (int k = 1; k <= ImageStitcher::maxAppearances; ++k) {
            all.push_back(
                loadSampleScaled("plant-aloe/" + std::to_string(k) + ".jpg", kStoredSize));
        }
        return all;
    }();
    static const cv::Mat background = loadSampleScaled("plant-aloe/back.jpg", kStoredSize);
    static const bool swapped = [] {
        const auto tag =
            readJpegFileOrientation(std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/back.jpg");
        return tag && areCoordinatesSwapped(*tag);
    }();
    static PlantSet sets[ImageStitcher::maxAppearances + 1];
    PlantSet& set = sets[count];
    if (set.pictures.empty()) {
        set.pictures.assign(pictures.begin(), pictures.begin() + count);
        set.background = background;
        set.swappedAxes = swapped;
    }
    return set;
}

// Seconds spent in each stage of one composition.
struct StageTimes {
    double process = 0, finalize = 0, render = 0;
    double total() const { return process + finalize + render; }
    StageTimes& operator+=(const StageTimes& other) {
        process += other.process;
        finalize += other.finalize;
        render += other.render;
        return *this;
    }
};

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One composition as the command line makes it: the full pictures go once the blender holds
// them, then the default layers render.
bool compose(ImageStitcher& stitcher, const PlantSet& set, StageTimes& times) {
    stitcher.clear();
    auto start = Clock::now();
    if (!stitcher.process(nullptr, set.background, set.pictures, {}, set.swappedAxes)) {
        return false;
    }
    times.process = secondsSince(start);
    start = Clock::now();
    if (!stitcher.finalizeProcessing(150.0f, true)) {
        return false;
    }
    stitcher.releaseFullPictures();
    times.finalize = secondsSince(start);
    start = Clock::now();
    const cv::Mat result = stitcher.renderWithMasks(stitcher.maskLayers());
    times.render = secondsSince(start);
    benchmark::DoNotOptimize(result.data);
    return !result.empty();
}

void addStageCounters(benchmark::State& state, const std::string& name, const StageTimes& sum) {
    const auto perComposition = [&](double seconds) {
        return benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
    };
    state.counters[name + "_ms"] = perComposition(sum.total());
    state.counters[name + "_process_ms"] = perComposition(sum.process);
    state.counters[name + "_finalize_ms"] = perComposition(sum.finalize);
    state.counters[name + "_render_ms"] = perComposition(sum.render);
}

// Each iteration composes the set of two and the set of five; its time is both together.
void BM_FiveAgainstTwo(benchmark::State& state) {
    silenceLog();
    const PlantSet& two = plantSet(2);
    const PlantSet& five = plantSet(5);
    ImageStitcher stitcher;
    StageTimes sumTwo, sumFive;
    bool twoFirst = true;
    for (auto _ : state) {
        StageTimes timesTwo, timesFive;
        const bool done =
            twoFirst ? compose(stitcher, two, timesTwo) && compose(stitcher, five, timesFive)
                     : compose(stitcher, five, timesFive) && compose(stitcher, two, timesTwo);
        if (!done) {
            state.SkipWithError("composition failed");
            break;
        }
        twoFirst = !twoFirst;
        sumTwo += timesTwo;
        sumFive += timesFive;
        state.SetIterationTime(timesTwo.total() + timesFive.total());
    }
    addStageCounters(state, "two", sumTwo);
    addStageCounters(state, "five", sumFive);
    if (sumTwo.total() > 0) {
        state.counters["five/two"] = sumFive.total() / sumTwo.total();
    }
}
BENCHMARK(BM_FiveAgainstTwo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

}  // namespace
}  // namespace nembrix
