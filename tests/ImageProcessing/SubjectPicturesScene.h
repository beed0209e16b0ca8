#pragma once

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ImageProcessing/SyntheticScene.h"

namespace nembrix {

// A small scene of N subject pictures with a background: subject k stands in picture k only, each
// at its own place (or, with `overlapping`, subjects 2 and 3 share part of their place), and
// every picture after the first is taken from a slightly moved camera.
struct SubjectPicturesScene {
    cv::Mat background;                // the empty scene, reference frame
    std::vector<cv::Mat> pictures;     // picture k at index k - 1, 4 channels
    std::vector<cv::Mat> subjects;     // subject k's mask in the reference frame
    std::vector<cv::Mat> homographies; // picture k coordinates -> reference frame
    cv::Mat truth;                     // background + every subject (later ones on top)
};

inline SubjectPicturesScene makeSubjectPicturesScene(int count, bool overlapping = false,
                                                     cv::Size size = {480, 360}) {
    SubjectPicturesScene scene;
    const cv::Mat empty = sceneTexture(size, 42);
    const int w = size.width, h = size.height;
    const cv::Scalar colours[][2] = {{{230, 30, 40}, {250, 220, 30}},
                                     {{30, 40, 230}, {240, 40, 220}},
                                     {{30, 220, 40}, {250, 250, 250}},
                                     {{250, 130, 0}, {20, 20, 20}},
                                     {{0, 230, 230}, {160, 0, 90}}};
    cv::Mat truth = empty.clone();
    for (int k = 0; k < count; ++k) {
        cv::Mat subject = cv::Mat::zeros(size, CV_8UC1);
        // Spread over the width; with overlapping, subject 3 stands half over subject 2.
        int centreX = w * (12 + 76 * k / std::max(1, count - 1)) / 100;
        if (overlapping && k == 2) {
            centreX = w * (12 + 76 / std::max(1, count - 1)) / 100 + w / 16;
        }
        cv::ellipse(subject, cv::Point(centreX, h / 2 + (k % 2) * h / 12),
                    cv::Size(w / 18, h / 5), 0, 0, 360, cv::Scalar(255), cv::FILLED);
        cv::Mat with = empty.clone();
        paintSubject(with, subject, colours[k][0], colours[k][1]);
        paintSubject(truth, subject, colours[k][0], colours[k][1]);

        // Picture k + 1: camera turned by a few tenths of a degree and moved a few pixels.
        const double angle = (k == 0 ? 0.0 : 0.2 * ((k % 2) ? 1 : -1) * k) * CV_PI / 180;
        const cv::Mat homography =
            (cv::Mat_<double>(3, 3) << std::cos(angle), -std::sin(angle), k == 0 ? 0 : 2 + k,
             std::sin(angle), std::cos(angle), k == 0 ? 0 : 4 - k, 0, 0, 1);
        cv::Mat picture = with;
        if (k > 0) {
            cv::warpPerspective(with, picture, homography, size,
                                cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
        }
        scene.pictures.push_back(withUnusedChannel(addNoise(picture, 2 + k)));
        scene.subjects.push_back(subject);
        scene.homographies.push_back(homography);
    }
    scene.background = withUnusedChannel(addNoise(empty, 1));
    scene.truth = withUnusedChannel(truth);
    return scene;
}

}  // namespace nembrix
