/*
 * Turns a painted stroke into mask changes. The stroke is converted to grey, each nonzero grey is
 * scaled to a strength of at most 255, and the strength raises or lowers mask values in place.
 * Both blends return the largest strength, or nothing when the stroke is blank, in which case the
 * masks are unchanged.
 */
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
            // With full at 29, a grey of 10 gives strength 87 and lowers a mask value of 200 to
            // 168. Because max and min are used, blending the same stroke again changes nothing
            // more.
            m[x] = inverted ? std::max<int>(m[x], strength) : std::min<int>(m[x], 255 - strength);
        }
    }
    if (largest < 0)
        return std::nullopt;
    return largest;
}

std::optional<int> blendStrokeIntoLayers(const cv::Mat& stroke, std::vector<cv::Mat>& layers,
                                         int picture, int fullStrength) {
    CV_Assert(stroke.type() == CV_8UC4 && fullStrength > 0 && picture >= 1 &&
              picture <= int(layers.size()) + 1);
    for (const cv::Mat& layer : layers)
        CV_Assert(layer.type() == CV_8UC1 && layer.size() == stroke.size());
    cv::Mat grey;
    cv::cvtColor(stroke, grey, cv::COLOR_BGRA2GRAY);
    // Layer index of the painted picture (-1 for picture 1, which has no layer of its own).
    const int shown = picture - 2;
    int largest = -1;
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t* n = grey.ptr<uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) {
            if (n[x] == 0)
                continue;
            const int strength = std::min(255, n[x] * 255 / fullStrength);
            largest = std::max(largest, strength);
            if (shown >= 0) {
                uint8_t& m = layers[shown].ptr<uint8_t>(y)[x];
                m = uint8_t(std::max<int>(m, strength));
            }
            // With three layers, painting picture 3 raises layer 1, lowers layer 2 and leaves
            // layer 0 alone. For picture 1, shown is -1, so the loop starts at 0 and lowers every
            // layer.
            for (size_t above = size_t(shown + 1); above < layers.size(); ++above) {
                uint8_t& m = layers[above].ptr<uint8_t>(y)[x];
                m = uint8_t(std::min<int>(m, 255 - strength));
            }
        }
    }
    if (largest < 0)
        return std::nullopt;
    return largest;
}

int strokeStrengthOfColour(double red, double green, double blue) {
    auto byte = [](double c) { return std::clamp(c, 0.0, 1.0) * 255; };
    // Painted with alpha 1, a pixel holds the colour itself (blue, green, red, alpha in memory).
    const cv::Mat pixel(1, 1, CV_8UC4, cv::Scalar(byte(blue), byte(green), byte(red), 255));
    cv::Mat grey;
    // The same conversion as in the blends, so weights and rounding agree with theirs. Black
    // yields 0, which blendStrokeIntoLayers rejects as a full strength.
    cv::cvtColor(pixel, grey, cv::COLOR_BGRA2GRAY);
    return grey.at<uint8_t>(0, 0);
}

}  // namespace nembrix
