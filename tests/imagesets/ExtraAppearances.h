#pragma once

#include <vector>

#include "ImageProcessing/SyntheticScene.h"

namespace nembrix {

// Subject pictures 3..`count` for a synthetic scene: its empty background (same camera) with a
// further striped subject, each in a place of its own, apart from subjects A and B.
inline std::vector<cv::Mat> extraAppearances(const SyntheticScene& scene, int count) {
    const cv::Size size = scene.background.size();
    const int w = size.width, h = size.height;
    const cv::Point centres[] = {{w / 2, h / 5}, {w / 2, h * 4 / 5}, {w * 9 / 10, h / 5}};
    const cv::Scalar colours[][2] = {{{40, 200, 60}, {250, 250, 250}},
                                     {{250, 140, 20}, {20, 20, 20}},
                                     {{120, 30, 200}, {30, 220, 220}}};
    std::vector<cv::Mat> pictures;
    for (int which = 3; which <= count; ++which) {
        const int i = which - 3;
        cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
        cv::ellipse(mask, centres[i], cv::Size(w / 14, h / 8), 0, 0, 360, cv::Scalar(255),
                    cv::FILLED);
        cv::Mat rgb;
        cv::cvtColor(scene.background, rgb, cv::COLOR_RGBA2RGB);
        paintSubject(rgb, mask, colours[i][0], colours[i][1]);
        pictures.push_back(withUnusedChannel(addNoise(rgb, 10 + static_cast<uint64_t>(which))));
    }
    return pictures;
}

}  // namespace nembrix
