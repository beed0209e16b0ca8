/*
 * Applies colour looks built on lookup tables: a plain look hands the picture to one table, while
 * the soft look runs a first table, mixes in a little of a blurred copy and passes the mix through
 * a second table. The tables are shared and read-only, and the constructors reject null ones, so
 * the filters use them without testing. A separate name search gives the table file of a
 * single-table look.
 */
#include "effects/LookEffects.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "effects/EffectSampling.h"

namespace nembrix {

LookupLookEffect::LookupLookEffect(std::string storedName, std::shared_ptr<const LookupTable> table)
    : storedName_(std::move(storedName)), table_(std::move(table)) {
    CV_Assert(table_);
}

cv::Mat LookupLookEffect::filter(const cv::Mat& rgba) const {
    return table_->apply(rgba);
}

SoftEleganceEffect::SoftEleganceEffect(std::shared_ptr<const LookupTable> first,
                                       std::shared_ptr<const LookupTable> second)
    : first_(std::move(first)), second_(std::move(second)) {
    CV_Assert(first_ && second_);
}

cv::Mat SoftEleganceEffect::filter(const cv::Mat& rgba) const {
    // The blur reads this picture, not the one being written, because rows above and below y are
    // still needed after y is done.
    const cv::Mat looked = first_->apply(rgba);

    // Separable blur with taps one pixel apart (the edge repeated beyond the picture), computed a
    // row at a time: vertically into a padded float row, then horizontally, then mixed.
    constexpr int kTaps = 9;
    constexpr int kHalf = kTaps / 2;
    // The weights add up to 1, so a flat area keeps its level through both passes.
    constexpr float kWeights[kTaps] = {0.05f, 0.09f, 0.12f, 0.15f, 0.18f,
                                       0.15f, 0.12f, 0.09f, 0.05f};
    const int width = rgba.cols;
    const int height = rgba.rows;
    cv::Mat mixed(rgba.size(), rgba.type());
    effects::forEachRowRange(height, [&](int first, int end) {
        // Scratch rows belong to one range. The vertical one has four spare pixels at both ends,
        // so the horizontal taps need no bounds test.
        std::vector<float> vertical(static_cast<size_t>(width + 2 * kHalf) * 4);
        std::vector<float> blurred(static_cast<size_t>(width) * 4);
        for (int y = first; y < end; ++y) {
            float* v = vertical.data() + kHalf * 4;
            std::fill(v, v + width * 4, 0.0f);
            for (int k = 0; k < kTaps; ++k) {
                const uchar* row = looked.ptr<uchar>(std::clamp(y + k - kHalf, 0, height - 1));
                const float weight = kWeights[k];
                for (int i = 0; i < width * 4; ++i) {
                    v[i] += weight * row[i];
                }
            }
            // The padding repeats the finished end pixels of the vertical pass, so it must follow
            // that pass and be redone for each row.
            for (int e = 1; e <= kHalf; ++e) {
                std::copy(v, v + 4, v - 4 * e);
                std::copy(v + (width - 1) * 4, v + width * 4, v + (width - 1 + e) * 4);
            }
            std::fill(blurred.begin(), blurred.end(), 0.0f);
            for (int k = 0; k < kTaps; ++k) {
                const float* shifted = v + (k - kHalf) * 4;
                const float weight = kWeights[k];
                for (int i = 0; i < width * 4; ++i) {
                    blurred[static_cast<size_t>(i)] += weight * shifted[i];
                }
            }
            const auto* a = looked.ptr<cv::Vec4b>(y);
            const float* b = blurred.data();
            auto* o = mixed.ptr<cv::Vec4b>(y);
            for (int x = 0; x < width; ++x) {
                // The blurred alpha scales the mix, so transparent surroundings weaken the glow.
                // Among opaque pixels, a channel of 100 with a blurred 200 becomes 100 + 100 *
                // 0.14 = 114.
                const float amount = 0.14f * (b[4 * x + 3] / 255.0f);
                for (int c = 0; c < 3; ++c) {
                    o[x][c] = cv::saturate_cast<uchar>(a[x][c] + (b[4 * x + c] - a[x][c]) * amount);
                }
                o[x][3] = a[x][3];
            }
        }
    });
    return second_->apply(mixed);
}

std::string lookupPictureForLook(const std::string& storedName) {
    static const std::array<std::pair<const char*, const char*>, 12> kTables = {{
        {"ESLookWarm", "lookup_warm.png"},
        {"ESLookFilter1", "lookup_filter1.png"},
        {"ESLookHighKey", "lookup_highkey.png"},
        {"ESLookInfrared", "lookup_infrared.png"},
        {"ESLookVeryCool", "lookup_verycool.png"},
        {"ESLookCool", "lookup_cool.png"},
        {"ESLookVibrant", "lookup_vibrant.png"},
        {"ESLookSunset", "lookup_sunset.png"},
        {"ESLookBleach", "lookup_bleach.png"},
        {"ESLookTeal", "lookup_teal.png"},
        {"AmatorkaEffect", "lookup_amatorka.png"},
        {"MissEtikateEffect", "lookup_miss_etikate.png"},
    }};
    // Names are compared exactly, case included. "SoftEleganceEffect" is not listed, as it needs
    // two tables.
    for (const auto& [name, file] : kTables) {
        if (storedName == name) {
            return file;
        }
    }
    return {};
}

}  // namespace nembrix
