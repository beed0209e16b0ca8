// Feature alignment: keypoints, descriptors, matches and homographies at analysis and at full
// resolution, with the fallbacks to identity, and the warps into the reference frame.

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "ImageProcessing/Homography.h"
#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/MatchFilter.h"
#include "common/Log.h"

namespace nembrix {

namespace {

// Scale-space detector standing in for a Hessian detector with a low threshold: SIFT with its
// usual contrast threshold gives a few hundred to a few thousand keypoints on 500- and 1000-pixel
// pictures, the counts of the Hessian settings this replaces (street sample: about 400 at 500
// pixels, 1700 at 1000). Very busy textures are capped at the strongest 5000 so that the
// cross-checked matching stays bounded.
constexpr int kDetectorMaxFeatures = 5000;
constexpr int kDetectorOctaveLayers = 3;
constexpr double kDetectorContrastThreshold = 0.04;
constexpr double kDetectorEdgeThreshold = 10;
constexpr double kDetectorSigma = 1.6;

// The detector's scale space of a picture takes about 70 bytes per analysis pixel (it starts
// from a doubled copy): 500-pixel pictures are detected side by side, larger ones one after the
// other so that two of those spaces never coexist.
constexpr size_t kSideBySideDetectionPixels = 512 * 512;

// Descriptor extractor: BRISK with detection threshold 30, 5 octaves, pattern scale 1.0.
constexpr int kBriskThreshold = 30;
constexpr int kBriskOctaves = 5;
constexpr float kBriskPatternScale = 1.0f;

cv::Mat greyOf(const cv::Mat& picture) {
    cv::Mat grey;
    cv::cvtColor(picture, grey, picture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    return grey;
}

std::string matrixText(const cv::Mat& matrix) {
    std::ostringstream text;
    text << matrix;
    return text.str();
}

// An inlier mask as a row of 0 and 1, one per correspondence.
std::string inlierText(const cv::Mat& mask) {
    std::string text;
    for (int row = 0; row < mask.rows; ++row) {
        text += mask.ptr<uchar>(row)[0] != 0 ? '1' : '0';
    }
    return text;
}

// findHomography, or the identity when the features are not usable.
cv::Mat estimateHomography(bool featuresValid, const std::vector<cv::Point2f>& source,
                           const std::vector<cv::Point2f>& destination, double threshold,
                           cv::Mat& inliers) {
    if (!featuresValid) {
        return identityHomography();
    }
    return cv::findHomography(source, destination, cv::RANSAC, threshold, inliers);
}

void scalePoints(const std::vector<cv::Point2f>& points, float sx, float sy,
                 std::vector<cv::Point2f>& scaled) {
    scaled.clear();
    for (const auto& p : points) {
        scaled.emplace_back(p.x * sx, p.y * sy);
    }
}

void logInliers(const char* title, const cv::Mat& mask) {
    int inliers = 0, outliers = 0;
    countInliers(mask, inliers, outliers);
    ESLog("%s%s inliers = %d, outliers = %d\n\n", title, inlierText(mask).c_str(), inliers,
          outliers);
}

}  // namespace

void ImageStitcher::createFeatureTools() {
    if (!_detector) {
        _detector =
            cv::SIFT::create(kDetectorMaxFeatures, kDetectorOctaveLayers,
                             kDetectorContrastThreshold, kDetectorEdgeThreshold, kDetectorSigma);
    }
    if (!_extractor) {
        _extractor = cv::BRISK::create(kBriskThreshold, kBriskOctaves, kBriskPatternScale);
    }
    if (!_matcher) {
        _matcher = cv::BFMatcher::create(cv::NORM_HAMMING, true);
    }
}

bool ImageStitcher::alignImages() {
    const bool backgroundMode = _backgroundValid;
    std::vector<cv::KeyPoint> backgroundPoints;
    cv::Mat backgroundDesc;
    _image1Points.clear();
    _image2Points.clear();
    _image1Desc.release();
    _image2Desc.release();
    _matches.clear();

    // The pictures are independent: their keypoints and descriptors are computed side by side,
    // then the stages are logged and reported in their usual order (a stop request is honoured
    // at the first of them).
    struct Work {
        const cv::Mat* picture;
        std::vector<cv::KeyPoint>* points;
        cv::Mat* descriptors;
        const char* name;
        float detected, described;
    };
    std::vector<Work> work;
    if (backgroundMode) {
        work.push_back(
            {&_background, &backgroundPoints, &backgroundDesc, "background", 0.05f, 0.35f});
    }
    work.push_back({&_image1, &_image1Points, &_image1Desc, "picture1", 0.10f, 0.40f});
    work.push_back({&_image2, &_image2Points, &_image2Desc, "picture2", 0.15f, 0.45f});
    const auto extract = [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const cv::Mat grey = greyOf(*work[i].picture);
            _detector->detect(grey, *work[i].points);
            if (!work[i].points->empty()) {
                // The extractor may drop keypoints it cannot describe; the list follows the
                // descriptor rows.
                _extractor->compute(grey, *work[i].points, *work[i].descriptors);
            }
        }
    };
    const cv::Range all(0, static_cast<int>(work.size()));
    if (_image1.total() <= kSideBySideDetectionPixels) {
        cv::parallel_for_(all, extract, static_cast<double>(work.size()));
    } else {
        extract(all);
    }
    for (const auto& w : work) {
        ESLog("detecting features in %s", w.name);
        if (!updateProgress(w.detected))
            return false;
    }
    for (const auto& w : work) {
        ESLog("extracting features in %s", w.name);
        if (&w == &work.back()) {
            _extractor.release();
        }
        if (!updateProgress(w.described))
            return false;
    }

    ESLog("matching features");
    std::vector<cv::DMatch> matches1, matches2;
    if (backgroundMode) {
        if (!_image1Desc.empty() && !backgroundDesc.empty()) {
            _matcher->match(_image1Desc, backgroundDesc, matches1);
        }
        if (!_image2Desc.empty() && !backgroundDesc.empty()) {
            _matcher->match(_image2Desc, backgroundDesc, matches2);
        }
        filterMatches(_image1Points, backgroundPoints, matches1);
        filterMatches(_image2Points, backgroundPoints, matches2);
    } else {
        if (!_image2Desc.empty() && !_image1Desc.empty()) {
            _matcher->match(_image2Desc, _image1Desc, matches2);
        }
        _matches = matches2;
        filterMatches(_image2Points, _image1Points, matches2);
    }
    if (!updateProgress(0.50f))
        return false;

    const std::vector<cv::KeyPoint>& referencePoints =
        backgroundMode ? backgroundPoints : _image1Points;
    std::vector<cv::Point2f> p1, b1, p2, r2;
    for (const auto& match : matches1) {
        p1.push_back(_image1Points[match.queryIdx].pt);
        b1.push_back(backgroundPoints[match.trainIdx].pt);
    }
    for (const auto& match : matches2) {
        p2.push_back(_image2Points[match.queryIdx].pt);
        r2.push_back(referencePoints[match.trainIdx].pt);
    }
    if (p2.size() < 4 || r2.size() < 4 || (backgroundMode && (p1.size() < 4 || b1.size() < 4))) {
        ESLog("not enough feature points - we will use identity homography");
        _featuresValid = false;
    } else {
        _featuresValid = true;
    }

    // Analysis resolution: two attempts, the second with a doubled reprojection threshold.
    cv::Mat inliers1, inliers2;
    double threshold = 1.0;
    double thresholdUsed = threshold;
    for (int attempt = 0; attempt < 2; ++attempt) {
        thresholdUsed = threshold;
        _homography2 = estimateHomography(_featuresValid, p2, r2, threshold, inliers2);
        if (isHomographyAcceptable(_image2.size(), _homography2)) {
            if (!backgroundMode) {
                _homography1 = _homography2.clone();
                break;
            }
            _homography1 = estimateHomography(_featuresValid, p1, b1, threshold, inliers1);
            if (isHomographyAcceptable(_image1.size(), _homography1)) {
                break;
            }
        }
        threshold *= 2.0;
    }
    if (!isHomographyAcceptable(_image2.size(), _homography2) ||
        (backgroundMode && !isHomographyAcceptable(_image1.size(), _homography1)) ||
        _homography1.empty()) {
        ESLog("Homography matrix is too distorted. We will use identity homography");
        _homography1 = identityHomography();
        _homography2 = identityHomography();
        _featuresValid = false;
    }
    if (!updateProgress(0.60f))
        return false;

    // Full resolution: the same correspondences, scaled.
    const float sx = float(_image1Full.cols) / float(_image1.cols);
    const float sy = float(_image1Full.rows) / float(_image1.rows);
    std::vector<cv::Point2f> p1Full, b1Full, p2Full, r2Full;
    scalePoints(p1, sx, sy, p1Full);
    scalePoints(b1, sx, sy, b1Full);
    scalePoints(p2, sx, sy, p2Full);
    scalePoints(r2, sx, sy, r2Full);
    if (backgroundMode) {
        logInliers("out mat 1: ", inliers1);
    }
    logInliers("out mat 2: ", inliers2);
    if (!updateProgress(0.65f))
        return false;

    const double fullThreshold = sx * thresholdUsed;
    _homography2Full = estimateHomography(_featuresValid, p2Full, r2Full, fullThreshold, inliers2);
    if (backgroundMode && _featuresValid) {
        _homography1Full = estimateHomography(true, p1Full, b1Full, fullThreshold, inliers1);
    } else {
        _homography1Full = _homography2Full.clone();
    }
    if (backgroundMode) {
        ESLog("out mat 1: \n%s", inlierText(inliers1).c_str());
    }
    ESLog("out mat 2: \n%s", inlierText(inliers2).c_str());
    if (backgroundMode) {
        ESLog("homography1: \n%s", matrixText(_homography1).c_str());
        ESLog("homography1 full\n: %s", matrixText(_homography1Full).c_str());
    }
    ESLog("homography2: \n%s", matrixText(_homography2).c_str());
    ESLog("homography2 full: \n%s", matrixText(_homography2Full).c_str());
    if (backgroundMode) {
        ESLog("first homography");
        logCorners(_image1.size(), _homography1);
        ESLog("first full homography");
        logCorners(_image1Full.size(), _homography1Full);
    }
    ESLog("second homography");
    logCorners(_image2.size(), _homography2);
    ESLog("second full homography");
    logCorners(_image2Full.size(), _homography2Full);
    if (!updateProgress(0.70f))
        return false;

    if (!isHomographyAcceptable(_image2Full.size(), _homography2Full) ||
        (backgroundMode && !isHomographyAcceptable(_image1Full.size(), _homography1Full))) {
        ESLog("Homography matrix is too distorted. We will use identity homography");
        _homography1 = identityHomography();
        _homography2 = identityHomography();
        _homography1Full = identityHomography();
        _homography2Full = identityHomography();
        _featuresValid = false;
    }
    return true;
}

void ImageStitcher::warpAnalysisImages() {
    const auto warp = [](cv::Mat& picture, const cv::Mat& h) {
        const cv::Mat source = picture.clone();
        cv::warpPerspective(source, picture, h, source.size(),
                            cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
    };
    if (_backgroundValid) {
        warp(_image1, _homography1);
    }
    warp(_image2, _homography2);
}

bool ImageStitcher::warpFullImages() {
    if (_imagesWarped) {
        return true;
    }
    _imagesWarped = true;
    cv::Mat rotated;
    if (_backgroundValid) {
        rotated = multiplyHomographies(invertHomography(_homography1Full), _homography2Full);
        _rotateToImage1 = isHomographyAcceptable(_image2Full.size(), rotated);
        if (!_rotateToImage1) {
            ESLog(
                "Rotated Homography matrix is too distorted. We will match content to "
                "background.");
        }
    }
    ESLog("warping images");
    // Each picture is replaced by the warp of itself; the source buffer is dropped right after,
    // so only one extra full-size picture exists at a time.
    const auto warp = [](cv::Mat& picture, const cv::Mat& h) {
        const cv::Mat source = picture;
        cv::Mat warped;
        cv::warpPerspective(source, warped, h, source.size(),
                            cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
        picture = warped;
    };
    if (_backgroundValid && _rotateToImage1) {
        warp(_image2Full, rotated);
    } else if (_backgroundValid) {
        warp(_image1Full, _homography1Full);
        warp(_image2Full, _homography2Full);
    } else {
        warp(_image2Full, _homography2Full);
    }
    return updateProgress(0.90f);
}

}  // namespace nembrix
