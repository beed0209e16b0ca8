// Every offered effect (plus the two only effect files can name) on a 2000x1500 RGBA picture,
// beside a plain copy of the same picture. bench/effects/effect_ratios.py runs this and prints
// each effect's time as a multiple of the copy.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "effects/ESEffectsQueue.h"
#include "effects/EffectCatalogue.h"
#include "imageio/JpegCodec.h"

namespace nembrix {
namespace {

// A real photo scaled to 2000x1500, so that colours are as coherent as in use; a smooth
// synthetic picture with noise when the sample is missing.
const Picture& benchPicture() {
    static const Picture picture = [] {
        cv::Mat rgba;
        if (const auto photo = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/street/1.jpg")) {
            cv::resize(photo->CVMat(), rgba, cv::Size(2000, 1500), 0, 0, cv::INTER_LINEAR);
        } else {
            rgba.create(1500, 2000, CV_8UC4);
            cv::randu(rgba, 0, 256);
            cv::GaussianBlur(rgba, rgba, cv::Size(0, 0), 3.0);
        }
        return Picture(rgba, ImageOrientationUp, 1.0, true);
    }();
    return picture;
}

void BM_PlainCopy(benchmark::State& state) {
    const Picture& picture = benchPicture();
    for (auto _ : state) {
        cv::Mat copy = picture.pixels().clone();
        benchmark::DoNotOptimize(copy.data);
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Effect(benchmark::State& state) {
    const EffectType code = static_cast<EffectType>(state.range(0));
    ESEffectsQueue queue;
    queue.setFilterByType(code);
    float min = 0, max = 0, def = 0;
    if (ESEffectsQueue::getFilterSliderValues(code, min, max, def)) {
        queue.setFilterValue(def);
    }
    const Picture& picture = benchPicture();
    for (auto _ : state) {
        Picture out = queue.processImage(picture);
        benchmark::DoNotOptimize(out.pixels().data);
    }
    state.SetLabel(ESEffectsQueue::getFilterName(code));
}

void registerEffects() {
    for (const EffectType code : offeredEffects()) {
        benchmark::RegisterBenchmark(("BM_Effect/" + std::to_string(code)).c_str(), BM_Effect)
            ->Arg(code)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    for (const EffectType code : {73, 74}) {
        benchmark::RegisterBenchmark(("BM_Effect/" + std::to_string(code)).c_str(), BM_Effect)
            ->Arg(code)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
}

const int registered = (registerEffects(), 0);

}  // namespace
}  // namespace nembrix
