#include "effects/LookEffects.h"

#include <array>
#include <utility>

#include <opencv2/imgproc.hpp>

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
    const cv::Mat looked = first_->apply(rgba);

    // Separable blur with taps one pixel apart; the edge is repeated beyond the picture.
    const cv::Mat kernel =
        (cv::Mat_<float>(9, 1) << 0.05f, 0.09f, 0.12f, 0.15f, 0.18f, 0.15f, 0.12f, 0.09f, 0.05f);
    cv::Mat blurred;
    cv::sepFilter2D(looked, blurred, CV_32F, kernel, kernel, cv::Point(-1, -1), 0.0,
                    cv::BORDER_REPLICATE);

    cv::Mat mixed(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* a = looked.ptr<cv::Vec4b>(y);
            const auto* b = blurred.ptr<cv::Vec4f>(y);
            auto* o = mixed.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                const float amount = 0.14f * (b[x][3] / 255.0f);
                for (int c = 0; c < 3; ++c) {
                    o[x][c] = cv::saturate_cast<uchar>(a[x][c] + (b[x][c] - a[x][c]) * amount);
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
    for (const auto& [name, file] : kTables) {
        if (storedName == name) {
            return file;
        }
    }
    return {};
}

}  // namespace nembrix
