#pragma once

#include <opencv2/core.hpp>

namespace nembrix {

// A smooth, asymmetric colour test card (red-green-blue-unused) that survives JPEG well and shows
// any turn or mirror: red grows to the right, green downwards, blue in one corner.
inline cv::Mat makeTestCard(int width, int height) {
    cv::Mat card(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int red = width > 1 ? 255 * x / (width - 1) : 0;
            const int green = height > 1 ? 255 * y / (height - 1) : 0;
            const int blue = (x < width / 3 && y < height / 3) ? 220 : 30;
            card.at<cv::Vec4b>(y, x) = cv::Vec4b(red, green, blue, 255);
        }
    }
    return card;
}

// Largest per-channel difference over the first three channels.
inline double maxColourDifference(const cv::Mat& a, const cv::Mat& b) {
    std::vector<cv::Mat> channelsA, channelsB;
    cv::split(a, channelsA);
    cv::split(b, channelsB);
    double worst = 0;
    for (int c = 0; c < 3 && c < static_cast<int>(channelsA.size()); ++c) {
        worst = std::max(worst, cv::norm(channelsA[c], channelsB[c], cv::NORM_INF));
    }
    return worst;
}

}  // namespace nembrix
