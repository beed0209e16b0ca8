#include "effects/ColourEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "effects/EffectSampling.h"

namespace nembrix {

using effects::forEachRowRange;
using effects::toByte;
using effects::toUnit;

namespace {

// Sixteen pixels at a time as three channels of floats (0..255), for effects that mix the
// channels of a pixel: four vectors per channel.
struct PixelBlock {
    static constexpr int kPixels = 16;
    cv::v_float32x4 channel[3][4];
};

inline void bytesToFloats(const cv::v_uint8x16& bytes, cv::v_float32x4 out[4]) {
    cv::v_uint16x8 low, high;
    cv::v_expand(bytes, low, high);
    cv::v_uint32x4 a, b, c, d;
    cv::v_expand(low, a, b);
    cv::v_expand(high, c, d);
    out[0] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(a));
    out[1] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(b));
    out[2] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(c));
    out[3] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(d));
}

// Rounded to nearest and clamped to 0..255.
inline cv::v_uint8x16 floatsToBytes(const cv::v_float32x4 in[4]) {
    return cv::v_pack_u(cv::v_pack(cv::v_round(in[0]), cv::v_round(in[1])),
                        cv::v_pack(cv::v_round(in[2]), cv::v_round(in[3])));
}

// For each row: prepare(y, rowValues) fills a per-row array of `width` floats, then
// block(rowValues, x, pixels) runs on blocks of 16 pixels and single(rowValues, x, in, out) on the
// pixels left at the row's end; alpha is copied.
template <typename Prepare, typename Block, typename Single>
cv::Mat mixChannels(const cv::Mat& rgba, Prepare prepare, Block block, Single single) {
    cv::Mat out(rgba.size(), rgba.type());
    forEachRowRange(rgba.rows, [&](int first, int end) {
        std::vector<float> rowValues(static_cast<size_t>(rgba.cols));
        for (int y = first; y < end; ++y) {
            prepare(y, rowValues);
            const uchar* in = rgba.ptr<uchar>(y);
            uchar* o = out.ptr<uchar>(y);
            int x = 0;
            for (; x + PixelBlock::kPixels <= rgba.cols; x += PixelBlock::kPixels) {
                cv::v_uint8x16 r, g, b, a;
                cv::v_load_deinterleave(in + 4 * x, r, g, b, a);
                PixelBlock pixels;
                bytesToFloats(r, pixels.channel[0]);
                bytesToFloats(g, pixels.channel[1]);
                bytesToFloats(b, pixels.channel[2]);
                block(rowValues, x, pixels);
                cv::v_store_interleave(o + 4 * x, floatsToBytes(pixels.channel[0]),
                                       floatsToBytes(pixels.channel[1]),
                                       floatsToBytes(pixels.channel[2]), a);
            }
            for (; x < rgba.cols; ++x) {
                single(rowValues, x, in + 4 * x, o + 4 * x);
                o[4 * x + 3] = in[4 * x + 3];
            }
        }
    });
    return out;
}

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
// alpha; the result is rounded to nearest and clamped.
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
    const auto scalar = [&](const std::vector<float>&, int, const uchar* in, uchar* out) {
        for (int c = 0; c < 3; ++c) {
            const float sum = matrix(c, 0) * in[0] + matrix(c, 1) * in[1] + matrix(c, 2) * in[2];
            out[c] = cv::saturate_cast<uchar>(sum);
        }
    };
    return mixChannels(
        rgba, [](int, std::vector<float>&) {},
        [&](const std::vector<float>&, int, PixelBlock& pixels) {
            cv::v_float32x4 result[3][4];
            for (int c = 0; c < 3; ++c) {
                const cv::v_float32x4 m0 = cv::v_setall_f32(matrix(c, 0));
                const cv::v_float32x4 m1 = cv::v_setall_f32(matrix(c, 1));
                const cv::v_float32x4 m2 = cv::v_setall_f32(matrix(c, 2));
                for (int k = 0; k < 4; ++k) {
                    result[c][k] = pixels.channel[0][k] * m0 + pixels.channel[1][k] * m1 +
                                   pixels.channel[2][k] * m2;
                }
            }
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < 4; ++k) {
                    pixels.channel[c][k] = result[c][k];
                }
            }
        },
        scalar);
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
    return applyTable(rgba, channelTable());
}

cv::Mat HazeEffect::channelTable() const {
    if (slope_ != 0.0f)
        return {};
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
    return table;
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
    // 255 - c is c with all bits flipped; alpha is left as it is.
    cv::Mat out(rgba.size(), rgba.type());
    forEachRowRange(rgba.rows, [&](int first, int end) {
        cv::Mat target = out.rowRange(first, end);
        cv::bitwise_xor(rgba.rowRange(first, end), cv::Scalar(255, 255, 255, 0), target);
    });
    return out;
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
    return applyTable(rgba, channelTable());
}

cv::Mat PosterizeEffect::channelTable() const {
    // Zero levels would divide by zero; one level is the coarsest meaningful posterisation.
    const double levels = std::max<uint32_t>(levels_, 1u);
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        table.at<uchar>(i) = toByte(static_cast<float>(std::floor(c * levels + 0.5) / levels));
    }
    return table;
}

cv::Mat VignetteEffect::filter(const cv::Mat& rgba) const {
    const int width = rgba.cols;
    std::vector<float> dx2(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const float dx = static_cast<float>(effects::pixelCentre(x, width)) - centreX_;
        dx2[static_cast<size_t>(x)] = dx * dx;
    }
    const float colour[3] = {colour_[0] * 255.0f, colour_[1] * 255.0f, colour_[2] * 255.0f};
    return mixChannels(
        rgba,
        // How far each pixel of the row moves towards the vignette colour.
        [&](int y, std::vector<float>& amount) {
            const float dy = static_cast<float>(effects::pixelCentre(y, rgba.rows)) - centreY_;
            const float dy2 = dy * dy;
            int x = 0;
            if (start_ != end_) {
                const cv::v_float32x4 start = cv::v_setall_f32(start_);
                const cv::v_float32x4 scale = cv::v_setall_f32(1.0f / (end_ - start_));
                const cv::v_float32x4 zero = cv::v_setzero_f32(), one = cv::v_setall_f32(1.0f);
                for (; x + 4 <= width; x += 4) {
                    const cv::v_float32x4 d =
                        cv::v_sqrt(cv::v_load(dx2.data() + x) + cv::v_setall_f32(dy2));
                    const cv::v_float32x4 t = cv::v_min(cv::v_max((d - start) * scale, zero), one);
                    cv::v_store(amount.data() + x, t * t * (cv::v_setall_f32(3.0f) - t - t));
                }
            }
            for (; x < width; ++x) {
                const size_t i = static_cast<size_t>(x);
                amount[i] = effects::smoothstep(start_, end_, std::sqrt(dx2[i] + dy2));
            }
        },
        [&](const std::vector<float>& amount, int x, PixelBlock& pixels) {
            for (int k = 0; k < 4; ++k) {
                const cv::v_float32x4 t = cv::v_load(amount.data() + x + 4 * k);
                for (int c = 0; c < 3; ++c) {
                    cv::v_float32x4& v = pixels.channel[c][k];
                    v = v + (cv::v_setall_f32(colour[c]) - v) * t;
                }
            }
        },
        [&](const std::vector<float>& amount, int x, const uchar* in, uchar* o) {
            const float t = amount[static_cast<size_t>(x)];
            for (int c = 0; c < 3; ++c) {
                o[c] = cv::saturate_cast<uchar>(in[c] + (colour[c] - in[c]) * t);
            }
        });
}

}  // namespace nembrix
