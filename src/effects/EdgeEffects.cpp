/*
 * Turns an RGBA picture into a grey line drawing or a posterised picture with black outlines, both
 * from the same 3x3 gradient. Each filter first copies one value per pixel, luminance or red, into
 * a bordered float plane, then walks the rows in parallel stripes, reading the plane above, at and
 * below each row. The plane and the posterising table are finished before those stripes start, so
 * they are shared without locking.
 */
#include "effects/EdgeEffects.h"

#include <cmath>
#include <vector>

#include "effects/EffectSampling.h"

namespace nembrix {

using effects::toByte;

namespace {

// One channel in 0..1 as floats, with a one-pixel border copied from the edge so that the 3x3
// reads need no clamping.
class PaddedPlane {
  public:
    PaddedPlane(int width, int height)
        : width_(width + 2), data_(static_cast<size_t>(width_) * (height + 2)) {}

    // Valid for y from -1 to height and x from -1 to width. For a width of 4 a stored row has 6
    // floats, so row(0) points at index 7 and row(0)[-1] is index 6.
    float* row(int y) { return data_.data() + static_cast<size_t>(y + 1) * width_ + 1; }
    const float* row(int y) const { return data_.data() + static_cast<size_t>(y + 1) * width_ + 1; }

    // Fills the border from the picture's edge pixels, once the inner rows are written.
    void replicateBorder(int width, int height) {
        // The side columns go first, because the row copies below take width + 2 values each and
        // so carry the corners along; in the other order the corners would stay 0.
        for (int y = 0; y < height; ++y) {
            float* r = row(y);
            r[-1] = r[0];
            r[width] = r[width - 1];
        }
        std::copy(row(0) - 1, row(0) + width + 1, row(-1) - 1);
        std::copy(row(height - 1) - 1, row(height - 1) + width + 1, row(height) - 1);
    }

  private:
    int width_;
    std::vector<float> data_;
};

template <typename Channel>
PaddedPlane planeOf(const cv::Mat& rgba, Channel channel) {
    PaddedPlane plane(rgba.cols, rgba.rows);
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* in = rgba.ptr<cv::Vec4b>(y);
            float* out = plane.row(y);
            for (int x = 0; x < rgba.cols; ++x) {
                out[x] = channel(in[x]);
            }
        }
    });
    plane.replicateBorder(rgba.cols, rgba.rows);
    return plane;
}

// Length of (g1, g2) at (x, y) of the plane.
inline float gradientLength(const float* above, const float* here, const float* below, int x) {
    const float tl = above[x - 1], t = above[x], tr = above[x + 1];
    const float l = here[x - 1], r = here[x + 1];
    const float bl = below[x - 1], b = below[x], br = below[x + 1];
    // A sharp left-to-right step from 0 to 1 gives g1 = 0 and g2 = 4, so lengths are not confined
    // to 0..1.
    const float g1 = -tl - 2.0f * t - tr + bl + 2.0f * b + br;
    const float g2 = -bl - 2.0f * l - tl + br + 2.0f * r + tr;
    return std::sqrt(g1 * g1 + g2 * g2);
}

}  // namespace

cv::Mat SketchEffect::filter(const cv::Mat& rgba) const {
    const PaddedPlane grey = planeOf(rgba, [](const cv::Vec4b& p) {
        return effects::luminance(effects::toUnit(p[0]), effects::toUnit(p[1]),
                                  effects::toUnit(p[2]));
    });
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* above = grey.row(y - 1);
            const float* here = grey.row(y);
            const float* below = grey.row(y + 1);
            auto* o = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                // Flat areas have length 0 and come out white; toByte clamps long gradients to
                // black. A luminance step of 0.1 between left and right gives 1 - 0.4 = 0.6, a
                // shade of 153.
                const uchar shade =
                    toByte(1.0f - gradientLength(above, here, below, x) * edgeStrength_);
                o[x] = cv::Vec4b(shade, shade, shade, 255);
            }
        }
    });
    return out;
}

cv::Mat ToonEffect::filter(const cv::Mat& rgba) const {
    const PaddedPlane red = planeOf(rgba, [](const cv::Vec4b& p) { return effects::toUnit(p[0]); });
    // Posterising works per channel value, so one table serves every pixel.
    uchar posterized[256];
    for (int i = 0; i < 256; ++i) {
        // With 10 levels, byte 100 is 0.392, which becomes floor(4.42) / 10 = 0.4 and is stored as
        // 102.
        posterized[i] =
            toByte(std::floor(effects::toUnit(static_cast<uchar>(i)) * quantizationLevels_ + 0.5f) /
                   quantizationLevels_);
    }
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* above = red.row(y - 1);
            const float* here = red.row(y);
            const float* below = red.row(y + 1);
            const auto* in = rgba.ptr<cv::Vec4b>(y);
            auto* o = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                // At a threshold of 0.2, a straight vertical edge turns black from a red step of
                // 13 (4 * 13 / 255 = 0.204), while 12 gives 0.188 and stays coloured. Alpha is
                // kept either way.
                if (gradientLength(above, here, below, x) >= threshold_) {
                    o[x] = cv::Vec4b(0, 0, 0, in[x][3]);
                } else {
                    o[x] = cv::Vec4b(posterized[in[x][0]], posterized[in[x][1]],
                                     posterized[in[x][2]], in[x][3]);
                }
            }
        }
    });
    return out;
}

}  // namespace nembrix
