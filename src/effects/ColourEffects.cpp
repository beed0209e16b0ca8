#include "effects/ColourEffects.h"

#include <cmath>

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

// Applies a 4x4 colour matrix (acting on 0..1 values, which is the same on 0..255 values) to
// every pixel, rounding and clamping to 8 bits.
cv::Mat applyColourMatrix(const cv::Mat& rgba, const cv::Matx44f& matrix) {
    cv::Mat out(rgba.size(), rgba.type());
    forEachRowRange(rgba.rows, [&](int first, int end) {
        cv::Mat target = out.rowRange(first, end);
        cv::transform(rgba.rowRange(first, end), target, matrix);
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
    const cv::Matx44f sepia(0.3588f, 0.7044f, 0.1368f, 0.0f,  //
                            0.2990f, 0.5870f, 0.1140f, 0.0f,  //
                            0.2392f, 0.4696f, 0.0912f, 0.0f,  //
                            0.0f, 0.0f, 0.0f, 1.0f);
    // intensity * (S x) + (1 - intensity) * x is one matrix.
    const cv::Matx44f blended = sepia * intensity_ + cv::Matx44f::eye() * (1.0f - intensity_);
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
    const cv::Matx44f matrix(s + k * kLumR, k * kLumG, k * kLumB, 0.0f,  //
                             k * kLumR, s + k * kLumG, k * kLumB, 0.0f,  //
                             k * kLumR, k * kLumG, s + k * kLumB, 0.0f,  //
                             0.0f, 0.0f, 0.0f, 1.0f);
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
    forEachRowRange(rgba.rows, [&](int first, int end) {
        std::vector<float> dx2(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
            const float dx = static_cast<float>(effects::pixelCentre(x, width)) - centreX_;
            dx2[static_cast<size_t>(x)] = dx * dx;
        }
        for (int y = first; y < end; ++y) {
            const float dy = static_cast<float>(effects::pixelCentre(y, rgba.rows)) - centreY_;
            const float dy2 = dy * dy;
            const uchar* in = rgba.ptr<uchar>(y);
            uchar* o = out.ptr<uchar>(y);
            for (int x = 0; x < width; ++x) {
                const float t =
                    effects::smoothstep(start_, end_, std::sqrt(dx2[static_cast<size_t>(x)] + dy2));
                for (int c = 0; c < 3; ++c) {
                    const float v = toUnit(in[4 * x + c]);
                    o[4 * x + c] = toByte(v + (colour_[c] - v) * t);
                }
                o[4 * x + 3] = in[4 * x + 3];
            }
        }
    });
    return out;
}

}  // namespace nembrix
