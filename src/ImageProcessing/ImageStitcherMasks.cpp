// Difference masks of the analysis copies and the analysis-size final mask.

#include <opencv2/imgproc.hpp>

#include "ImageProcessing/DifferenceMasks.h"
#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/TwoShotPartition.h"
#include "common/Log.h"

namespace nembrix {

// With a background, each picture is compared with it and gets its own mask. Without one, the two
// pictures are compared with each other into _mask2 alone, and _mask1 is left as it was. False
// means a progress update ended the run early, so the masks may be incomplete.
bool ImageStitcher::computeDifferenceMasks() {
    if (_backgroundValid) {
        _mask1 = cv::Mat::zeros(_image1.size(), CV_8UC1);
    }
    _mask2 = cv::Mat::zeros(_image2.size(), CV_8UC1);
    warpAnalysisImages();
    if (!updateProgress(0.75f))
        return false;
    if (!updateProgress(0.80f))
        return false;

    if (_backgroundValid) {
        _mask1.setTo(0);
        _mask2.setTo(0);
        markUncoveredArea(_mask1, _homography1);
        markUncoveredArea(_mask2, _homography2);
        differenceMask(_background, _image1, _mask1);
        differenceMask(_background, _image2, _mask2);
        openMaskKeepingThinParts(_mask1, kStrongDifference);
        openMaskKeepingThinParts(_mask2, kStrongDifference);
        computeExtraDifferenceMasks();
    } else {
        _mask2.setTo(0);
        markUncoveredArea(_mask2, _homography2);
        differenceMask(_image1, _image2, _mask2);
        openMask(_mask2);
    }
    if (!updateProgress(0.85f))
        return false;
    // A stop at the progress update above leaves _mask2 without this step.
    if (!_backgroundValid) {
        quantizeDifference(_mask2);
    }
    return true;
}

void ImageStitcher::computeFinalMask() {
    if (_backgroundValid) {
        const MaskStatistics first = maskStatistics(_mask1);
        const MaskStatistics second = maskStatistics(_mask2);
        _mean1 = first.mean;
        _stdDev1 = first.stdDev;
        _max1 = first.max;
        _mean2 = second.mean;
        _stdDev2 = second.stdDev;
        _max2 = second.max;
        ESLog("mean1 = %d, stdev1 = %d, max1 = %d\n", _mean1, _stdDev1, _max1);
        ESLog("mean2 = %d, stdev2 = %d, max2 = %d\n", _mean2, _stdDev2, _max2);
        // Assigning a cv::Mat shares its pixels, so the clones keep combineMasks away from _mask1
        // and _mask2, which the option previews and selectOptionMask read later.
        _maskFinal = _mask2.clone();
        combineMasks(_maskFinal, _mask1.clone(), _maskBlendingFactor);
        computeExtraLayers();
        return;
    }
    const MaskStatistics second = maskStatistics(_mask2);
    _mean2 = second.mean;
    _stdDev2 = second.stdDev;
    _max2 = second.max;
    ESLog("mean = %d, stdev = %d, max = %d\n", _mean2, _stdDev2, _max2);
    // The first run without a background fills _mask1 at its end, so a repeated call also returns
    // here and keeps the partition already chosen.
    if (!_mask1.empty()) {
        // A reopened set: its stored masks already are the chosen partition and its inverse.
        _maskFinal = _mask2;
        return;
    }
    _maskFinal = _mask2.clone();
    const int threshold = otsuValue(validHistogram(_maskFinal), _maskFinal.rows * _maskFinal.cols);
    ESLog("otsu thresh: %d\n", threshold);
    // Only values strictly above the threshold become 255: with a threshold of 40, 40 turns into 0
    // and 41 into 255.
    cv::threshold(_maskFinal, _maskFinal, threshold, 255, cv::THRESH_BINARY);
    // A separate copy, so decideSwap gets the thresholded changes as well as the partition.
    const cv::Mat changeMask = _maskFinal.clone();
    partitionByBlobs(_maskFinal, _swappedAxes);
    decideSwap(_maskFinal, changeMask,
               SwapEvidence{_matches, _image1Points, _image2Points, _image1, _image2});
    _mask2 = _maskFinal.clone();
    // The complement selects the opposite picture everywhere: 255 becomes 0 and 0 becomes 255.
    _mask1 = 255 - _maskFinal;
}

}  // namespace nembrix
