#include "effects/ColourEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/EffectSampling.h"

namespace nembrix {

using effects::forEachRowRange;
using effects::toByte;
using effects::toUnit;

namespace {

// Applies a 256-entry table per channel, in parallel stripes.
cv::Mat applyTable(const cv::Mat& rgba, const cv::Mat& table) {
    cv::Mat out(rgba.size(), rgba.type());
    forEachRowRange(rgba.rows, [&](int first, int end) {
        cv::Mat target = out.rowRange(first, end);
        cv::LUT(rgba.rowRange(first, end), table, target);
    });
    return out;
}

// Applies a 3x3 matrix to red, green and blue (0..1 values; the same on 0..255 values) and keeps
// alpha. Each product is taken from a table in 1/65536 steps, so a pixel costs nine reads and
// additions; the result is rounded to nearest and clamped.
cv::Mat applyColourMatrix(const cv::Mat& rgba, const cv::Matx33f& matrix) {
    // Far outside the sliders' ranges the products no longer fit the tables; the same arithmetic
    // then runs in floating point.
    bool fitsTables = true;
    for (int i = 0; i < 9; ++i) {
        fitsTables = fitsTables && std::abs(matrix.val[i]) <= 1000.0f;
    }
    if (!fitsTables) {
        cv::Mat out(rgba.size(), rgba.type());
        forEachRowRange(rgba.rows, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const uchar* in = rgba.ptr<uchar>(y);
                uchar* o = out.ptr<uchar>(y);
                for (int x = 0; x < rgba.cols * 4; x += 4) {
                    for (int c = 0; c < 3; ++c) {
                        const double sum = double(matrix(c, 0)) * in[x] +
                                           double(matrix(c, 1)) * in[x + 1] +
                                           double(matrix(c, 2)) * in[x + 2];
                        o[x + c] = toByte(static_cast<float>(sum / 255.0));
                    }
                    o[x + 3] = in[x + 3];
                }
            }
        });
        return out;
    }
    std::vector<int32_t> products(9 * 256);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            int32_t* table = products.data() + (row * 3 + column) * 256;
            for (int v = 0; v < 256; ++v) {
                table[v] = static_cast<int32_t>(
                    std::lround(static_cast<double>(matrix(row, column)) * v * 65536.0));
            }
        }
    }
    cv::Mat out(rgba.size(), rgba.type());
    forEachRowRange(rgba.rows, [&](int first, int end) {
        const int32_t* t = products.data();
        for (int y = first; y < end; ++y) {
            const uchar* in = rgba.ptr<uchar>(y);
            uchar* o = out.ptr<uchar>(y);
            for (int x = 0; x < rgba.cols * 4; x += 4) {
                const uchar r = in[x], g = in[x + 1], b = in[x + 2];
                for (int c = 0; c < 3; ++c) {
                    const int32_t* row = t + c * 3 * 256;
                    const int64_t sum = int64_t(row[r]) + row[256 + g] + row[512 + b] + 32768;
                    o[x + c] = static_cast<uchar>(std::clamp<int64_t>(sum >> 16, 0, 255));
                }
                o[x + 3] = in[x + 3];
            }
        }
    });
    return out;
}

}  // namespace

cv::Mat PassThroughEffect::filter(const cv::Mat& rgba) const {
    return rgba.clone();
}

cv::Mat HazeEffect::filter(const cv::Mat& rgba) const {
    // The slope term multiplies the vertical coordinate; with slope 0 the distance is constant,
    // which lets the operation run as a table.
    if (slope_ != 0.0f) {
        cv::Mat out(rgba.size(), rgba.type());
        forEachRowRange(rgba.rows, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const float d =
                    distance_ + slope_ * static_cast<float>(effects::pixelCentre(y, rgba.rows));
                const uchar* in = rgba.ptr<uchar>(y);
                uchar* o = out.ptr<uchar>(y);
                for (int i = 0; i < rgba.cols * 4; ++i) {
                    const float c = toUnit(in[i]);
                    o[i] = d == 1.0f ? (in[i] == 255 ? 255 : 0) : toByte((c - d) / (1.0f - d));
                }
            }
        });
        return out;
    }
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        const float c = toUnit(static_cast<uchar>(i));
        if (distance_ == 1.0f) {
            // (c - 1) / 0: take the limit as the distance rises towards 1, where every channel
            // below full goes to 0 and a full channel stays full (an opaque pixel stays opaque).
            table.at<uchar>(i) = i == 255 ? 255 : 0;
        } else {
            table.at<uchar>(i) = toByte((c - distance_) / (1.0f - distance_));
        }
    }
    return applyTable(rgba, table);
}

cv::Mat SepiaEffect::filter(const cv::Mat& rgba) const {
    const cv::Matx33f sepia(0.3588f, 0.7044f, 0.1368f,  //
                            0.2990f, 0.5870f, 0.1140f,  //
                            0.2392f, 0.4696f, 0.0912f);
    // intensity * (S x) + (1 - intensity) * x is one matrix; alpha is mixed with itself, so it
    // stays as it is.
    const cv::Matx33f blended = sepia * intensity_ + cv::Matx33f::eye() * (1.0f - intensity_);
    return applyColourMatrix(rgba, blended);
}

cv::Mat ColorInvertEffect::filter(const cv::Mat& rgba) const {
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        const uchar inverted = static_cast<uchar>(255 - i);
        table.at<cv::Vec4b>(i) = cv::Vec4b(inverted, inverted, inverted, static_cast<uchar>(i));
    }
    return applyTable(rgba, table);
}

cv::Mat SaturationEffect::filter(const cv::Mat& rgba) const {
    // grey + s (c - grey) = s c + (1 - s) grey, linear in the colour.
    const float s = saturation_;
    const float k = 1.0f - s;
    using effects::kLumB;
    using effects::kLumG;
    using effects::kLumR;
    const cv::Matx33f matrix(s + k * kLumR, k * kLumG, k * kLumB,  //
                             k * kLumR, s + k * kLumG, k * kLumB,  //
                             k * kLumR, k * kLumG, s + k * kLumB);
    return applyColourMatrix(rgba, matrix);
}

cv::Mat PosterizeEffect::filter(const cv::Mat& rgba) const {
    // Zero levels would divide by zero; one level is the coarsest meaningful posterisation.
    const double levels = std::max<uint32_t>(levels_, 1u);
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        table.at<uchar>(i) = toByte(static_cast<float>(std::floor(c * levels + 0.5) / levels));
    }
    return applyTable(rgba, table);
}

cv::Mat VignetteEffect::filter(const cv::Mat& rgba) const {
    cv::Mat out(rgba.size(), rgba.type());
    const int width = rgba.cols;
    // The colour's share per channel in 1/65536 steps of 0..255 values.
    const float colour[3] = {colour_[0] * 255.0f, colour_[1] * 255.0f, colour_[2] * 255.0f};
    forEachRowRange(rgba.rows, [&](int first, int end) {
        std::vector<float> dx2(static_cast<size_t>(width));
        std::vector<int32_t> keep(static_cast<size_t>(width));
        std::vector<int32_t> tint(static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            const float dx = static_cast<float>(effects::pixelCentre(x, width)) - centreX_;
            dx2[static_cast<size_t>(x)] = dx * dx;
        }
        for (int y = first; y < end; ++y) {
            const float dy = static_cast<float>(effects::pixelCentre(y, rgba.rows)) - centreY_;
            const float dy2 = dy * dy;
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(x);
                const float t = effects::smoothstep(start_, end_, std::sqrt(dx2[i] + dy2));
                keep[i] = static_cast<int32_t>((1.0f - t) * 65536.0f + 0.5f);
                for (int c = 0; c < 3; ++c) {
                    tint[i * 3 + c] = static_cast<int32_t>(colour[c] * t * 65536.0f + 0.5f);
                }
            }
            const uchar* in = rgba.ptr<uchar>(y);
            uchar* o = out.ptr<uchar>(y);
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(x);
                for (int c = 0; c < 3; ++c) {
                    const int64_t v = int64_t(in[4 * x + c]) * keep[i] + tint[i * 3 + c] + 32768;
                    o[4 * x + c] = static_cast<uchar>(std::clamp<int64_t>(v >> 16, 0, 255));
                }
                o[4 * x + 3] = in[4 * x + 3];
            }
        }
    });
    return out;
}

}  // namespace nembrix
