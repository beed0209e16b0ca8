// Both thumbnails of a 2000 by 1500 picture, in memory and written as files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imagesets/Thumbnails.h"

namespace fs = std::filesystem;
using namespace nembrix;

namespace {

// A smooth colour card (red across, green down), like a photo in how it scales and compresses.
Picture photoSizedPicture(ImageOrientation orientation) {
    cv::Mat pixels(1500, 2000, CV_8UC4);
    for (int y = 0; y < pixels.rows; ++y) {
        for (int x = 0; x < pixels.cols; ++x) {
            // The divisors are the last column and row, so each ramp ends at exactly 255: x = 1000
            // gives 127 and x = 1999 gives 255. They must change with the picture size, since at x
            // = 2007 the value would be 256 and wrap to 0 in a byte. The third channel starts
            // again every 256 pixels.
            pixels.at<cv::Vec4b>(y, x) =
                cv::Vec4b(x * 255 / 1999, y * 255 / 1499, (x + y) % 256, 255);
        }
    }
    return Picture(pixels, orientation);
}

// Fixed screen values, built at the first call and then shared, so that both benchmarks make
// thumbnails to the same measure.
const ThumbnailMetrics& benchmarkScreen() {
    static const ThumbnailMetrics metrics(ScreenDescription{320, 568, 2});
    return metrics;
}

void BM_BothThumbnailsInMemory(benchmark::State& state) {
    // The orientation comes in as the benchmark's argument. The pixels are the same in both runs,
    // so a difference between them comes from handling the orientation.
    const Picture picture = photoSizedPicture(static_cast<ImageOrientation>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeThumbnail(picture, false, benchmarkScreen()));
        benchmark::DoNotOptimize(makeThumbnail(picture, true, benchmarkScreen()));
    }
}
BENCHMARK(BM_BothThumbnailsInMemory)
    ->Arg(ImageOrientationUp)
    ->Arg(ImageOrientationRight)
    ->Unit(benchmark::kMillisecond);

void BM_BothThumbnailsWritten(benchmark::State& state) {
    const Picture picture = photoSizedPicture(ImageOrientationUp);
    std::string pattern = (fs::temp_directory_path() / "nembrix-bench-thumb-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    for (auto _ : state) {
        // Each iteration writes to the same two paths, so the directory doesn't grow with the
        // number of iterations.
        benchmark::DoNotOptimize(generateThumbnailFor(picture, pattern + "/image1_finalThumbP.jpg",
                                                      false, benchmarkScreen()));
        benchmark::DoNotOptimize(generateThumbnailFor(picture, pattern + "/image1_finalThumbL.jpg",
                                                      true, benchmarkScreen()));
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}
BENCHMARK(BM_BothThumbnailsWritten)->Unit(benchmark::kMillisecond);

}  // namespace
