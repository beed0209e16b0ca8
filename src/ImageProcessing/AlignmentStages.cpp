#include "ImageProcessing/AlignmentStages.h"

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/Homography.h"
#include "ImageProcessing/IntensityAlignment.h"
#include "common/Log.h"

namespace nembrix {

namespace {

// A common area below this fraction of the frame leaves a sliver of a photo: such an alignment
// is taken for a wrong one.
constexpr double kMinimumCommonArea = 0.5;

// Phase correlation's peak (the share of the correlation energy around it): about 0.13 for two
// views of a plain wall 40 pixels apart with a different subject in each, about 0.015 for two
// unrelated walls.
constexpr double kMinimumShiftResponse = 0.06;
// Grey levels of standard deviation a picture needs before its shift is estimated.
constexpr double kMinimumShiftDeviation = 3.0;

// Correlation of the intensities once aligned, on a level smoothed enough that sensor noise no
// longer counts, over the pixels no subject covers: two views of one plain wall agree, unrelated
// walls do not.
constexpr double kMinimumSmoothedCorrelation = 0.9;
// ...and how much of what differs between the pictures as they are (one minus their
// correlation) the alignment must take away at least: a wall too smooth to show where it moved
// agrees with itself under any small warp.
constexpr double kMinimumDecorrelationRatio = 1.5;

cv::Mat ransac(const std::vector<cv::Point2f>& source, const std::vector<cv::Point2f>& destination,
               double threshold, cv::Mat& inliers) {
    return cv::findHomography(source, destination, cv::RANSAC, threshold, inliers);
}

std::vector<cv::Point2f> scaled(const std::vector<cv::Point2f>& points, float sx, float sy) {
    std::vector<cv::Point2f> result;
    result.reserve(points.size());
    for (const auto& p : points) {
        result.emplace_back(p.x * sx, p.y * sy);
    }
    return result;
}

}  // namespace

Correspondences correspondencesOf(const std::vector<cv::DMatch>& matches1,
                                  const std::vector<cv::KeyPoint>& image1Points,
                                  const std::vector<cv::KeyPoint>& backgroundPoints,
                                  const std::vector<cv::DMatch>& matches2,
                                  const std::vector<cv::KeyPoint>& image2Points,
                                  const std::vector<cv::KeyPoint>& referencePoints) {
    Correspondences result;
    for (const auto& match : matches1) {
        result.picture1.push_back(image1Points[match.queryIdx].pt);
        result.background1.push_back(backgroundPoints[match.trainIdx].pt);
    }
    for (const auto& match : matches2) {
        result.picture2.push_back(image2Points[match.queryIdx].pt);
        result.reference2.push_back(referencePoints[match.trainIdx].pt);
    }
    return result;
}

bool hasEnoughCorrespondences(const Correspondences& correspondences, bool backgroundMode) {
    const auto enough = [](const std::vector<cv::Point2f>& points) { return points.size() >= 4; };
    return enough(correspondences.picture2) && enough(correspondences.reference2) &&
           (!backgroundMode ||
            (enough(correspondences.picture1) && enough(correspondences.background1)));
}

Correspondences scaledCorrespondences(const Correspondences& correspondences, float sx, float sy) {
    return {scaled(correspondences.picture1, sx, sy), scaled(correspondences.background1, sx, sy),
            scaled(correspondences.picture2, sx, sy), scaled(correspondences.reference2, sx, sy)};
}

HomographyPair identityPair() {
    HomographyPair pair;
    pair.homography1 = identityHomography();
    pair.homography2 = identityHomography();
    return pair;
}

bool isPairAcceptable(cv::Size size, const HomographyPair& pair, bool backgroundMode) {
    if (!isHomographyAcceptable(size, pair.homography2) ||
        (backgroundMode && !isHomographyAcceptable(size, pair.homography1))) {
        return false;
    }
    // The crop of the final composition: both warped pictures in background mode; picture 2 and
    // the inverse in two-shot mode.
    const auto area = backgroundMode
                          ? commonArea(size, pair.homography1, pair.homography2)
                          : commonArea(size, pair.homography2, invertHomography(pair.homography2));
    const double kept = area ? double(area->area()) / double(size.area()) : 0.0;
    if (kept < kMinimumCommonArea) {
        ESLog("isHomographyAcceptable(): the crop would keep %.0f %% of the picture", 100 * kept);
        return false;
    }
    return true;
}

bool restsOnEnoughInliers(const HomographyPair& pair, bool backgroundMode) {
    const auto enough = [](const cv::Mat& inliers) {
        return !inliers.empty() && cv::countNonZero(inliers) >= kMinimumInliers;
    };
    return enough(pair.inliers2) && (!backgroundMode || enough(pair.inliers1));
}

Alignment checkedFullAlignment(Alignment alignment, cv::Size fullSize, bool backgroundMode) {
    if (isPairAcceptable(fullSize, alignment.full, backgroundMode)) {
        return alignment;
    }
    ESLog("Homography matrix is too distorted. We will use identity homography");
    return {identityPair(), identityPair(), false};
}

HomographyPair estimateAnalysisPair(const Correspondences& correspondences, bool backgroundMode,
                                    cv::Size size) {
    HomographyPair pair;
    for (int attempt = 0; attempt < 2; ++attempt) {
        pair.threshold = attempt == 0 ? 1.0 : 2.0;
        pair.homography2 = ransac(correspondences.picture2, correspondences.reference2,
                                  pair.threshold, pair.inliers2);
        if (backgroundMode) {
            pair.homography1 = ransac(correspondences.picture1, correspondences.background1,
                                      pair.threshold, pair.inliers1);
        } else {
            pair.homography1 = pair.homography2.clone();
        }
        if (isPairAcceptable(size, pair, backgroundMode)) {
            break;
        }
    }
    return pair;
}

HomographyPair estimateFullPair(const Correspondences& full, bool backgroundMode,
                                double threshold) {
    HomographyPair pair;
    pair.threshold = threshold;
    pair.homography2 = ransac(full.picture2, full.reference2, threshold, pair.inliers2);
    if (backgroundMode) {
        pair.homography1 = ransac(full.picture1, full.background1, threshold, pair.inliers1);
    } else {
        pair.homography1 = pair.homography2.clone();
    }
    return pair;
}

std::optional<cv::Mat> estimateShift(const cv::Mat& picture, const cv::Mat& reference) {
    if (picture.empty() || picture.size() != reference.size() || picture.type() != CV_8UC1 ||
        reference.type() != CV_8UC1 || picture.cols < 8 || picture.rows < 8) {
        return std::nullopt;
    }
    // A flat picture correlates with anything: its peak means nothing.
    cv::Scalar mean, deviation1, deviation2;
    cv::meanStdDev(picture, mean, deviation1);
    cv::meanStdDev(reference, mean, deviation2);
    if (deviation1[0] < kMinimumShiftDeviation || deviation2[0] < kMinimumShiftDeviation) {
        return std::nullopt;
    }
    cv::Mat a, b, window;
    picture.convertTo(a, CV_32F);
    reference.convertTo(b, CV_32F);
    cv::createHanningWindow(window, picture.size(), CV_32F);
    double response = 0;
    // Where the picture's content lies in the reference, relative to its place in the picture.
    const cv::Point2d shift = cv::phaseCorrelate(a, b, window, &response);
    ESLog("shift of the picture intensities: %f x %f, response %f", shift.x, shift.y, response);
    if (!(response >= kMinimumShiftResponse) || std::abs(shift.x) > picture.cols / 4.0 ||
        std::abs(shift.y) > picture.rows / 4.0) {
        return std::nullopt;
    }
    cv::Mat h = identityHomography();
    h.at<double>(0, 2) = shift.x;
    h.at<double>(1, 2) = shift.y;
    return h;
}

std::optional<cv::Mat> estimateIntensityWarp(const cv::Mat& picture, const cv::Mat& reference,
                                             const cv::Mat& start) {
    auto fit = fitIntensities(picture, reference, start);
    if (!start.empty()) {
        // The shift's peak may be the subjects' move rather than the camera's (the same person
        // at two places of a plain wall): the fit from the pictures as they are competes.
        auto fromIdentity = fitIntensities(picture, reference);
        if (fromIdentity &&
            (!fit || fromIdentity->smoothedCorrelation > fit->smoothedCorrelation)) {
            fit = fromIdentity;
        }
    }
    if (!fit) {
        ESLog("the pictures' intensities give no alignment");
        return std::nullopt;
    }
    ESLog(
        "alignment of the picture intensities: correlation %f over %.0f %% of the frame; "
        "smoothed %f, identity %f, start %f",
        fit->correlation, 100 * fit->overlap, fit->smoothedCorrelation,
        fit->smoothedIdentityCorrelation, fit->smoothedStartCorrelation);
    const bool agrees = fit->smoothedCorrelation >= kMinimumSmoothedCorrelation;
    const bool gains = 1.0 - fit->smoothedIdentityCorrelation >=
                       kMinimumDecorrelationRatio * (1.0 - fit->smoothedCorrelation);
    if (!agrees || !gains || fit->overlap < kMinimumCommonArea) {
        return std::nullopt;
    }
    return fit->homography;
}

cv::Mat scaledHomography(const cv::Mat& h, float sx, float sy) {
    const cv::Mat scale = (cv::Mat_<double>(3, 3) << sx, 0, 0, 0, sy, 0, 0, 0, 1);
    const cv::Mat inverse = (cv::Mat_<double>(3, 3) << 1.0 / sx, 0, 0, 0, 1.0 / sy, 0, 0, 0, 1);
    return multiplyHomographies(multiplyHomographies(scale, h), inverse);
}

}  // namespace nembrix
