#include "editor/StrokeMask.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace nembrix {

std::optional<int> blendStrokeIntoMask(const cv::Mat& stroke, cv::Mat& mask, bool inverted) {
    CV_Assert(stroke.type() == CV_8UC4 && mask.type() == CV_8UC1 && stroke.size() == mask.size());
    cv::Mat grey;
    cv::cvtColor(stroke, grey, cv::COLOR_BGRA2GRAY);
    const int full = inverted ? 76 : 29;
    int largest = -1;
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t* n = grey.ptr<uint8_t>(y);
        uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) {
            if (n[x] == 0)
                continue;
            const int strength = std::min(255, n[x] * 255 / full);
            largest = std::max(largest, strength);
            m[x] = inverted ? std::max<int>(m[x], strength) : std::min<int>(m[x], 255 - strength);
        }
    }
    if (largest < 0)
        return std::nullopt;
    return largest;
}

}  // namespace nembrix
