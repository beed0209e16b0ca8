#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include <opencv2/core.hpp>

// Shared arithmetic of the effect operations: 0..1 channel values, bilinear reads with the edge
// clamped, luminance, and running rows on all cores.
namespace nembrix::effects {

constexpr float kLumR = 0.2125f;
constexpr float kLumG = 0.7154f;
constexpr float kLumB = 0.0721f;

inline float luminance(float r, float g, float b) {
    return kLumR * r + kLumG * g + kLumB * b;
}

// 0..1 -> 8 bits: clamped, rounded to nearest. NaN becomes 0.
inline uchar toByte(float unit) {
    if (!(unit > 0.0f)) {
        return 0;
    }
    if (unit >= 1.0f) {
        return 255;
    }
    return static_cast<uchar>(unit * 255.0f + 0.5f);
}

inline float toUnit(uchar byte) {
    return byte * (1.0f / 255.0f);
}

inline float smoothstep(float edge0, float edge1, float x) {
    if (edge0 == edge1) {
        // A zero-width edge is a hard step: the limit of the curve as the width goes to zero.
        return x < edge0 ? 0.0f : 1.0f;
    }
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// GLSL's mod: x - y * floor(x / y), never negative for positive y.
inline double glslMod(double x, double y) {
    return x - y * std::floor(x / y);
}

// Reads an 8-bit, 4-channel matrix at texture coordinates (0..1 across, (0, 0) the top-left
// corner) with bilinear interpolation between the four nearest pixel centres; coordinates
// outside the picture read its edge. Result in 0..1.
class BilinearReader {
  public:
    explicit BilinearReader(const cv::Mat& rgba) : m_(rgba) {}

    cv::Vec4f read(double u, double v) const {
        // A coordinate that is not a number reads the first pixel rather than nothing.
        const double px =
            std::clamp(std::isnan(u) ? 0.0 : u * m_.cols - 0.5, 0.0, double(m_.cols - 1));
        const double py =
            std::clamp(std::isnan(v) ? 0.0 : v * m_.rows - 0.5, 0.0, double(m_.rows - 1));
        const int x0 = static_cast<int>(px);
        const int y0 = static_cast<int>(py);
        const int x1 = std::min(x0 + 1, m_.cols - 1);
        const int y1 = std::min(y0 + 1, m_.rows - 1);
        const float fx = static_cast<float>(px - x0);
        const float fy = static_cast<float>(py - y0);
        const auto* row0 = m_.ptr<cv::Vec4b>(y0);
        const auto* row1 = m_.ptr<cv::Vec4b>(y1);
        cv::Vec4f out;
        for (int c = 0; c < 4; ++c) {
            const float top = row0[x0][c] + (row0[x1][c] - row0[x0][c]) * fx;
            const float bottom = row1[x0][c] + (row1[x1][c] - row1[x0][c]) * fx;
            out[c] = (top + (bottom - top) * fy) * (1.0f / 255.0f);
        }
        return out;
    }

  private:
    const cv::Mat& m_;
};

// Texture coordinate of a pixel centre.
inline double pixelCentre(int index, int extent) {
    return (index + 0.5) / extent;
}

inline cv::Vec4b toPixel(const cv::Vec4f& unit) {
    return {toByte(unit[0]), toByte(unit[1]), toByte(unit[2]), toByte(unit[3])};
}

// Runs body(firstRow, endRow) over [0, rows) on all cores.
void forEachRowRange(int rows, const std::function<void(int, int)>& body);

}  // namespace nembrix::effects
