// Reopening a stored 2000x1500 set: through the restore path (stored masks and homographies)
// against the same set analysed from scratch (its blend mask file removed), each followed by one
// render. Both read the same files, so the difference is the analysis the restore path skips.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "BenchSupport.h"
#include "common/AllocatorTuning.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {
namespace {

constexpr int kWidth = 2000, kHeight = 1500;

Picture loadScaled(const char* name) {
    return Picture(loadSampleScaled(std::string("street/") + name, cv::Size(kWidth, kHeight)),
                   ImageOrientationUp);
}

// A documents directory holding one stored set; removed at exit.
struct StoredSet {
    explicit StoredSet(bool keepBlendMask) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nembrix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::exit(1);
        }
        directory = pattern;
        store = std::make_unique<ESImageDatabase>(directory);
        ESCapturedImageSet set(store.get(), directory);
        set.setImage1(ESCapturedImage::initWithUIImage(loadScaled("1.jpg")));
        set.setImage2(ESCapturedImage::initWithUIImage(loadScaled("2.jpg")));
        set.setImageBack(ESCapturedImage::initWithUIImage(loadScaled("back.jpg")));
        if (!set.writeTemporaryFiles() || !set.process(-1, nullptr)) {
            std::exit(1);
        }
        set.renderWithMask(set.getFinalMask());
        if (!set.save(*set.getFinalImageFiltered(),
                      Picture::imageWithCVMat(set.getFinalMask(), 0))) {
            std::exit(1);
        }
        if (!keepBlendMask) {
            std::filesystem::remove(*store->getImageAt(0)->fileNameFor(kBlendedMaskFile));
        }
    }
    ~StoredSet() { std::filesystem::remove_all(directory); }

    std::string directory;
    std::unique_ptr<ESImageDatabase> store;
};

void reopenAndRender(benchmark::State& state, bool keepBlendMask) {
    silenceLog();
    // The allocator set up as both programs set it up at start.
    static const bool tuned = [] {
        tuneAllocatorForLargePictures();
        return true;
    }();
    (void)tuned;
    static StoredSet whole(true);
    static StoredSet withoutMask(false);
    StoredSet& stored = keepBlendMask ? whole : withoutMask;
    // One set for all runs, as the application keeps its one image set for its whole life.
    ESCapturedImageSet set(stored.store.get(), stored.directory);
    for (auto _ : state) {
        set.clear();
        if (!set.process(0, nullptr)) {
            state.SkipWithError("process failed");
            break;
        }
        set.renderWithMask(set.getFinalMask());
        benchmark::DoNotOptimize(set.getFinalImage().data);
    }
}

void BM_ReopenThroughRestorePath(benchmark::State& state) {
    reopenAndRender(state, true);
}
void BM_ReopenFromScratch(benchmark::State& state) {
    reopenAndRender(state, false);
}

BENCHMARK(BM_ReopenThroughRestorePath)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ReopenFromScratch)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace nembrix
