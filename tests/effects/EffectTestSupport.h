#pragma once

#include <opencv2/core.hpp>

#include "effects/ESEffect.h"

namespace nembrix::testing {

inline cv::Mat uniformPicture(int width, int height, cv::Vec4b colour) {
    return cv::Mat(height, width, CV_8UC4, cv::Scalar(colour[0], colour[1], colour[2], colour[3]));
}

inline cv::Vec4b pixelAt(const cv::Mat& picture, int x, int y) {
    return picture.at<cv::Vec4b>(y, x);
}

// Random red-green-blue-alpha pixels, the same for the same seed.
inline cv::Mat randomPicture(int width, int height, uint64_t seed) {
    cv::Mat picture(height, width, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

// Largest difference over all four channels.
inline double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_INF);
}

}  // namespace nembrix::testing
