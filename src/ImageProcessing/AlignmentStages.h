#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace nembrix {

// The stages of aligning a set, each a value in and a value out: point correspondences of the
// kept matches, the homography pair with its fallbacks, the scaling to full size. Picture 1 is
// aligned to the background (background mode); picture 2 to the reference (the background, or
// picture 1 without one).

struct Correspondences {
    std::vector<cv::Point2f> picture1, background1;  // background mode only
    std::vector<cv::Point2f> picture2, reference2;
};

// The keypoint positions of the kept matches (query: the subject picture, train: its reference).
Correspondences correspondencesOf(const std::vector<cv::DMatch>& matches1,
                                  const std::vector<cv::KeyPoint>& image1Points,
                                  const std::vector<cv::KeyPoint>& backgroundPoints,
                                  const std::vector<cv::DMatch>& matches2,
                                  const std::vector<cv::KeyPoint>& image2Points,
                                  const std::vector<cv::KeyPoint>& referencePoints);

// At least 4 pairs for picture 2 and, in background mode, for picture 1.
bool hasEnoughCorrespondences(const Correspondences& correspondences, bool backgroundMode);

// Every x multiplied by sx and every y by sy.
Correspondences scaledCorrespondences(const Correspondences& correspondences, float sx, float sy);

struct HomographyPair {
    cv::Mat homography1, homography2;
    cv::Mat inliers1, inliers2;  // findHomography's inlier masks (empty without an estimate)
    double threshold = 1.0;      // the reprojection threshold of the estimate that was kept
};

HomographyPair identityPair();

// Whether warping pictures of this size with the pair keeps them plausible: each homography
// acceptable (isHomographyAcceptable) and the common area after the crop at least half of the
// frame. Two-shot mode looks at homography2 only (homography1 is a copy of it).
bool isPairAcceptable(cv::Size size, const HomographyPair& pair, bool backgroundMode);

// Whether the estimate rests on more correspondences than the four any homography fits exactly:
// at least kMinimumInliers agree, for picture 2 and, in background mode, for picture 1. A few
// chance matches of sensor noise or JPEG blocks on a plain wall give an estimate that fits them
// perfectly and means nothing.
constexpr int kMinimumInliers = 8;
bool restsOnEnoughInliers(const HomographyPair& pair, bool backgroundMode);

// The four homographies of a set: analysis and full resolution.
struct Alignment {
    HomographyPair analysis, full;
    bool featuresValid = false;
};

// The second distortion check, on the full-size estimate: when it is not acceptable for pictures
// of fullSize, all four homographies become the identity and featuresValid false (with its log
// line).
Alignment checkedFullAlignment(Alignment alignment, cv::Size fullSize, bool backgroundMode);

// RANSAC estimates at analysis resolution, a second attempt with the threshold doubled when the
// first is not acceptable. The caller falls back when the result still is not.
HomographyPair estimateAnalysisPair(const Correspondences& correspondences, bool backgroundMode,
                                    cv::Size size);

// RANSAC estimates from full-size correspondences with the given threshold; two-shot mode
// copies homography2 into homography1.
HomographyPair estimateFullPair(const Correspondences& full, bool backgroundMode, double threshold);

// The shift of `picture` against `reference` (same size, grey) from their intensities by phase
// correlation, as a translation homography mapping the picture into the reference; nullopt
// unless the correlation peak is clear and the shift below a quarter of the frame.
std::optional<cv::Mat> estimateShift(const cv::Mat& picture, const cv::Mat& reference);

// The affine warp of `picture` into `reference` (same size, grey) from their intensities
// (fitIntensities, starting from `start` or the identity): nullopt unless the aligned pictures
// correlate strongly (two views of one wall do, unrelated pictures do not).
std::optional<cv::Mat> estimateIntensityWarp(const cv::Mat& picture, const cv::Mat& reference,
                                             const cv::Mat& start = cv::Mat());

// A homography of analysis pictures as the homography of the full pictures, sx and sy times
// larger: S * h * S^-1 with S = diag(sx, sy, 1) (a shift is scaled, a turn stays).
cv::Mat scaledHomography(const cv::Mat& h, float sx, float sy);

}  // namespace nembrix
