#pragma once

#include <opencv2/imgproc.hpp>

namespace nembrix {

// Comparisons of a composed (cropped) result with a fixture's truth in the reference frame.

inline cv::Mat rgb(const cv::Mat& picture) {
    cv::Mat result;
    cv::cvtColor(picture, result, cv::COLOR_RGBA2RGB);
    return result;
}

// Mean absolute difference per channel of `result`, placed at `offset` in the truth's frame,
// over the pixels of `region` (eroded so that the seam's blending does not count).
inline double regionDifference(const cv::Mat& result, const cv::Mat& truth, const cv::Mat& region,
                               cv::Point offset) {
    cv::Mat inner;
    cv::erode(region, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    const cv::Rect area = cv::Rect(offset, result.size()) & cv::Rect(cv::Point(), truth.size());
    cv::Mat difference;
    cv::absdiff(result(cv::Rect(cv::Point(), area.size())), truth(area), difference);
    const cv::Scalar mean = cv::mean(difference, inner(area));
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// Where the cropped result sits in the reference frame: the offset that fits best.
inline cv::Point findOffset(const cv::Mat& result, const cv::Mat& truth) {
    cv::Point best;
    double bestError = 1e9;
    for (int dy = 0; dy <= 14; ++dy) {
        for (int dx = 0; dx <= 14; ++dx) {
            const cv::Rect area(dx + 20, dy + 20, result.cols - 60, result.rows - 60);
            const cv::Rect inResult(20, 20, result.cols - 60, result.rows - 60);
            const double error = cv::norm(result(inResult), truth(area), cv::NORM_L1);
            if (error < bestError) {
                bestError = error;
                best = cv::Point(dx, dy);
            }
        }
    }
    return best;
}

}  // namespace nembrix
