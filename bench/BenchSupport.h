#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "imageio/JpegCodec.h"

namespace nembrix {

// A picture of the bundled samples ("street/1.jpg") as the engine's colour matrix, scaled to
// `size`. Exits when it can't be read: a benchmark without its input measures nothing.
inline cv::Mat loadSampleScaled(const std::string& name, cv::Size size) {
    const std::string path = std::string(NEMBRIX_SAMPLES_DIR) + "/" + name;
    const auto picture = readJpegFile(path);
    if (!picture) {
        std::fprintf(stderr, "can't read %s\n", path.c_str());
        std::exit(1);
    }
    cv::Mat scaled;
    cv::resize(picture->CVMat(), scaled, size, 0, 0, cv::INTER_CUBIC);
    return scaled;
}

// The log would dominate the timings: silence it for the whole run.
inline void silenceLog() {
    static const bool done = [] {
        setLogSink(std::make_shared<QuietLogSink>());
        return true;
    }();
    (void)done;
}

}  // namespace nembrix
