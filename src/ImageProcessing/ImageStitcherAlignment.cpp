// Feature alignment: keypoints, descriptors, matches and homographies at analysis and at full
// resolution, with the fallbacks to identity, and the warps into the reference frame.

#include <opencv2/imgproc.hpp>
#include <sstream>

#include "ImageProcessing/AlignmentStages.h"
#include "ImageProcessing/CubicWarp.h"
#include "ImageProcessing/Homography.h"
#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/MatchFilter.h"
#include "common/AllocatorTuning.h"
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

// The detector's scale space takes about 70 bytes per pixel of the picture it detects in (it
// starts from a doubled copy). Pictures above this size are detected on a half-size copy: the
// scale space the doubled copy's second octave would hold, a quarter of the memory; the
// keypoints are scaled back to the picture.
constexpr size_t kFullDetectionPixels = 512 * 512;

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

void logInliers(const char* title, const cv::Mat& mask) {
    int inliers = 0, outliers = 0;
    countInliers(mask, inliers, outliers);
    ESLogDebug("%s%s inliers = %d, outliers = %d\n\n", title, inlierText(mask).c_str(), inliers,
               outliers);
}

}  // namespace

void ImageStitcher::createFeatureTools() {
    if (!_detector) {
        _detector =
            cv::SIFT::create(kDetectorMaxFeatures, kDetectorOctaveLayers,
                             kDetectorContrastThreshold, kDetectorEdgeThreshold, kDetectorSigma);
    }
    if (!_matcher) {
        _matcher = cv::BFMatcher::create(cv::NORM_HAMMING, true);
    }
}

std::vector<cv::KeyPoint> ImageStitcher::detectKeypoints(const cv::Mat& grey) {
    std::vector<cv::KeyPoint> points;
    if (grey.total() <= kFullDetectionPixels) {
        _detector->detect(grey, points);
        return points;
    }
    cv::Mat half;
    cv::pyrDown(grey, half);
    _detector->detect(half, points);
    for (auto& point : points) {
        point.pt *= 2.0f;
        point.size *= 2.0f;
    }
    return points;
}

cv::Mat ImageStitcher::describeKeypoints(const cv::Mat& grey, std::vector<cv::KeyPoint>& points) {
    cv::Mat descriptors;
    if (!points.empty()) {
        // Made only once every picture is detected: its pattern tables (47 MB at pattern scale
        // 1.0, too large for the heap) would otherwise sit beside the detector's scale space.
        // The scale space's freed pages go back to the kernel first, as the tables cannot reuse
        // them.
        if (!_extractor) {
            releaseFreeHeapPages();
            _extractor = cv::BRISK::create(kBriskThreshold, kBriskOctaves, kBriskPatternScale);
        }
        // The extractor may drop keypoints it cannot describe; the list follows the rows.
        _extractor->compute(grey, points, descriptors);
    }
    return descriptors;
}

bool ImageStitcher::computeFeatures(std::vector<cv::KeyPoint>& backgroundPoints,
                                    cv::Mat& backgroundDesc) {
    struct Picture {
        cv::Mat grey;
        std::vector<cv::KeyPoint>* points;
        cv::Mat* descriptors;
        const char* name;
        float detected, described;
    };
    std::vector<Picture> pictures;
    if (_backgroundValid) {
        pictures.push_back(
            {greyOf(_background), &backgroundPoints, &backgroundDesc, "background", 0.05f, 0.35f});
    }
    pictures.push_back({greyOf(_image1), &_image1Points, &_image1Desc, "picture1", 0.10f, 0.40f});
    pictures.push_back({greyOf(_image2), &_image2Points, &_image2Desc, "picture2", 0.15f, 0.45f});
    if (!_extras.empty()) {
        static const char* const names[] = {"picture3", "picture4", "picture5"};
        for (size_t i = 0; i < _extras.size(); ++i) {
            ExtraPicture& extra = _extras[i];
            pictures.push_back({greyOf(extra.analysis), &extra.points, &extra.descriptors,
                                names[std::min<size_t>(i, 2)], 0.0f, 0.0f});
        }
        // The steps of more pictures spread over the same part of the job.
        const float last = float(pictures.size() - 1);
        for (size_t i = 0; i < pictures.size(); ++i) {
            pictures[i].detected = 0.05f + 0.10f * float(i) / last;
            pictures[i].described = 0.35f + 0.10f * float(i) / last;
        }
    }
    for (auto& picture : pictures) {
        ESLog("detecting features in %s", picture.name);
        *picture.points = detectKeypoints(picture.grey);
        if (!updateProgress(picture.detected))
            return false;
    }
    for (auto& picture : pictures) {
        ESLog("extracting features in %s", picture.name);
        *picture.descriptors = describeKeypoints(picture.grey, *picture.points);
        picture.grey.release();
        if (&picture == &pictures.back()) {
            _extractor.release();
        }
        if (!updateProgress(picture.described))
            return false;
    }
    return true;
}

std::pair<std::vector<cv::DMatch>, std::vector<cv::DMatch>> ImageStitcher::matchFeatures(
    const std::vector<cv::KeyPoint>& backgroundPoints, const cv::Mat& backgroundDesc) {
    ESLog("matching features");
    std::vector<cv::DMatch> matches1, matches2;
    if (_backgroundValid) {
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
    return {std::move(matches1), std::move(matches2)};
}

std::optional<HomographyPair> ImageStitcher::intensityHomographies() const {
    const cv::Mat reference = greyOf(_backgroundValid ? _background : _image1);
    // The affine warp, from the shift when that is clear: phase correlation finds a move of
    // any size but not a turn, which shifts the corners by more than the move itself (1.5
    // degrees: 26 pixels at the corners of a 2000-pixel picture).
    const auto align = [&reference](const cv::Mat& picture) {
        const cv::Mat grey = greyOf(picture);
        const auto shift = estimateShift(grey, reference);
        if (auto warp = estimateIntensityWarp(grey, reference, shift ? *shift : cv::Mat())) {
            return warp;
        }
        return shift;
    };
    const auto homography2 = align(_image2);
    if (!homography2) {
        return std::nullopt;
    }
    HomographyPair pair;
    pair.homography2 = *homography2;
    if (_backgroundValid) {
        const auto homography1 = align(_image1);
        if (!homography1) {
            return std::nullopt;
        }
        pair.homography1 = *homography1;
    } else {
        pair.homography1 = homography2->clone();
    }
    return pair;
}

HomographyPair ImageStitcher::analysisHomographies(const Correspondences& correspondences) {
    _alignedByIntensities = false;
    if (!hasEnoughCorrespondences(correspondences, _backgroundValid)) {
        ESLog("not enough feature points - we will use identity homography");
        _featuresValid = false;
        return intensityOrIdentityHomographies();
    }
    _featuresValid = true;
    HomographyPair pair = estimateAnalysisPair(correspondences, _backgroundValid, _image2.size());
    if (isPairAcceptable(_image2.size(), pair, _backgroundValid) &&
        !restsOnEnoughInliers(pair, _backgroundValid)) {
        ESLog("too few feature points agree - we will use identity homography");
        _featuresValid = false;
        return intensityOrIdentityHomographies();
    }
    if (!isPairAcceptable(_image2.size(), pair, _backgroundValid)) {
        ESLog("Homography matrix is too distorted. We will use identity homography");
        _featuresValid = false;
        // The few features of a plain wall are mostly on the subjects, which stand in
        // different places: their matches give such estimates.
        return intensityOrIdentityHomographies();
    }
    return pair;
}

HomographyPair ImageStitcher::intensityOrIdentityHomographies() {
    // Plain walls and skies have too few features; their intensities may still tell how the
    // camera moved.
    if (auto aligned = intensityHomographies();
        aligned && isPairAcceptable(_image2.size(), *aligned, _backgroundValid)) {
        ESLog("the pictures' intensities give their alignment: it replaces the identity");
        _alignedByIntensities = true;
        return *aligned;
    }
    return identityPair();
}

HomographyPair ImageStitcher::fullHomographies(const Correspondences& correspondences,
                                               const HomographyPair& analysis) {
    const float sx = float(_image1Full.cols) / float(_image1.cols);
    const float sy = float(_image1Full.rows) / float(_image1.rows);
    if (_backgroundValid) {
        logInliers("out mat 1: ", analysis.inliers1);
    }
    logInliers("out mat 2: ", analysis.inliers2);
    if (_alignedByIntensities) {
        HomographyPair pair;
        pair.homography1 = scaledHomography(analysis.homography1, sx, sy);
        pair.homography2 = scaledHomography(analysis.homography2, sx, sy);
        return pair;
    }
    if (!_featuresValid) {
        return identityPair();
    }
    return estimateFullPair(scaledCorrespondences(correspondences, sx, sy), _backgroundValid,
                            sx * analysis.threshold);
}

void ImageStitcher::logHomographies(const HomographyPair& full) const {
    if (!isLogDebugEnabled())
        return;
    if (_backgroundValid) {
        ESLogDebug("out mat 1: \n%s", inlierText(full.inliers1).c_str());
    }
    ESLogDebug("out mat 2: \n%s", inlierText(full.inliers2).c_str());
    if (_backgroundValid) {
        ESLogDebug("homography1: \n%s", matrixText(_homography1).c_str());
        ESLogDebug("homography1 full: \n%s", matrixText(_homography1Full).c_str());
    }
    ESLogDebug("homography2: \n%s", matrixText(_homography2).c_str());
    ESLogDebug("homography2 full: \n%s", matrixText(_homography2Full).c_str());
    if (_backgroundValid) {
        ESLogDebug("first homography");
        logCorners(_image1.size(), _homography1);
        ESLogDebug("first full homography");
        logCorners(_image1Full.size(), _homography1Full);
    }
    ESLogDebug("second homography");
    logCorners(_image2.size(), _homography2);
    ESLogDebug("second full homography");
    logCorners(_image2Full.size(), _homography2Full);
}

bool ImageStitcher::alignImages() {
    _image1Points.clear();
    _image2Points.clear();
    _image1Desc.release();
    _image2Desc.release();
    _matches.clear();
    std::vector<cv::KeyPoint> backgroundPoints;
    cv::Mat backgroundDesc;
    if (!computeFeatures(backgroundPoints, backgroundDesc))
        return false;

    const auto [matches1, matches2] = matchFeatures(backgroundPoints, backgroundDesc);
    if (!updateProgress(0.50f))
        return false;

    const Correspondences correspondences =
        correspondencesOf(matches1, _image1Points, backgroundPoints, matches2, _image2Points,
                          _backgroundValid ? backgroundPoints : _image1Points);
    const HomographyPair analysis = analysisHomographies(correspondences);
    _homography1 = analysis.homography1;
    _homography2 = analysis.homography2;
    if (!updateProgress(0.60f))
        return false;
    if (!updateProgress(0.65f))
        return false;

    const HomographyPair full = fullHomographies(correspondences, analysis);
    _homography1Full = full.homography1;
    _homography2Full = full.homography2;
    logHomographies(full);
    if (!updateProgress(0.70f))
        return false;

    const Alignment checked = checkedFullAlignment({analysis, full, _featuresValid},
                                                   _image2Full.size(), _backgroundValid);
    _homography1 = checked.analysis.homography1;
    _homography2 = checked.analysis.homography2;
    _homography1Full = checked.full.homography1;
    _homography2Full = checked.full.homography2;
    _featuresValid = checked.featuresValid;
    return alignExtraPictures(backgroundPoints, backgroundDesc);
}

void ImageStitcher::warpAnalysisImages() {
    const auto warp = [](cv::Mat& picture, const cv::Mat& h) {
        warpPerspectiveCubic(picture, picture, h);
    };
    if (_backgroundValid) {
        warp(_image1, _homography1);
    }
    warp(_image2, _homography2);
    for (ExtraPicture& extra : _extras) {
        warp(extra.analysis, extra.homography);
    }
}

bool ImageStitcher::warpFullImages() {
    if (_imagesWarped) {
        return true;
    }
    _imagesWarped = true;
    _blenderCurrent = false;
    cv::Mat rotated;
    if (_backgroundValid) {
        rotated = multiplyHomographies(invertHomography(_homography1Full), _homography2Full);
        _rotateToImage1 = isHomographyAcceptable(_image2Full.size(), rotated);
        // Picture 1's frame is kept only when every picture turns into it plausibly.
        for (const ExtraPicture& extra : _extras) {
            _rotateToImage1 =
                _rotateToImage1 &&
                isHomographyAcceptable(
                    extra.full.size(),
                    multiplyHomographies(invertHomography(_homography1Full), extra.homographyFull));
        }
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
        cv::Mat warped;
        warpPerspectiveCubic(picture, warped, h);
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
    for (ExtraPicture& extra : _extras) {
        warp(extra.full, _rotateToImage1 ? multiplyHomographies(invertHomography(_homography1Full),
                                                                extra.homographyFull)
                                         : extra.homographyFull);
        if (!updateProgress(0.86f +
                            0.03f * float(&extra - _extras.data() + 1) / float(_extras.size())))
            return false;
    }
    return updateProgress(0.90f);
}

}  // namespace nembrix
