/*
 * Runs an image set's job from the incoming pictures to the point where finalizing can start.
 * process restores when both masks and all four homographies are stored; otherwise beginJob sets
 * the job's options, analyzeFromScratch takes over the pictures, prepareAnalysisImages checks and
 * shrinks them, and alignment and difference masks follow. A failing step ends the chain with
 * false. Both paths reset the flags that tie the blender and the full pictures to the previous
 * set.
 */
#include "ImageProcessing/ImageStitcher.h"

#include <opencv2/imgproc.hpp>

#include "common/Log.h"

namespace nembrix {

namespace {

bool hasPixels(const cv::Mat& picture) {
    return picture.data != nullptr && !picture.empty();
}

}  // namespace

ImageStitcher::ImageStitcher() = default;
ImageStitcher::~ImageStitcher() = default;

void ImageStitcher::clear() {
    dropPendingPreviews();
    _background.release();
    _image1.release();
    _image2.release();
    _backgroundFull.release();
    _image1Full.release();
    _image2Full.release();
    _mask1.release();
    _mask2.release();
    _maskFinal.release();
    _homography1.release();
    _homography2.release();
    _homography1Full.release();
    _homography2Full.release();
    _blender.clear();
    _blenderCurrent = false;
    _fullPicturesReleased = false;
    _renderBuffers[0].release();
    _renderBuffers[1].release();
    _lastRender = -1;
    _extras.clear();
    _appearances = 2;
    _processingStopped.store(false);
}

// The stored matrices share the caller's elements. clear() drops them, so call this after clear()
// and before process(), which looks at them to choose between restoring and analysing.
void ImageStitcher::setHomographies(const cv::Mat& h1, const cv::Mat& h2, const cv::Mat& h1Full,
                                    const cv::Mat& h2Full) {
    _homography1 = h1;
    _homography2 = h2;
    _homography1Full = h1Full;
    _homography2Full = h2Full;
}

// Pending previews belong to the pictures being replaced or released: they can't be made later.
void ImageStitcher::dropPendingPreviews() {
    if (_previewsPending) {
        _previewsPending = false;
        _imageOption1.release();
        _imageOption2.release();
    }
}

void ImageStitcher::beginJob(ProgressReceiver* ctx, bool withBackground, bool swappedAxes) {
    dropPendingPreviews();
    if (_analysisResolutionOverride > 0) {
        _analysisResX = _analysisResY = _analysisResolutionOverride;
    } else {
        _analysisResX = _analysisResY =
            isFastDevice() ? fastAnalysisResolution : slowAnalysisResolution;
    }
    _swappedAxes = swappedAxes;
    _rotateToImage1 = false;
    _backgroundValid = withBackground;
    _ctx = ctx;
}

bool ImageStitcher::hasStoredData(const cv::Mat& mask1, const cv::Mat& mask2) const {
    return !mask1.empty() && !mask2.empty() && !_homography1.empty() && !_homography2.empty() &&
           !_homography1Full.empty() && !_homography2Full.empty();
}

bool ImageStitcher::process(ProgressReceiver* ctx, cv::Mat background, cv::Mat image1,
                            cv::Mat image2, const cv::Mat& mask1, const cv::Mat& mask2,
                            bool swappedAxes) {
    // Decided before any state changes. Only the background's presence is passed on, not its
    // pixels, and ctx gets no progress on this path.
    if (hasStoredData(mask1, mask2)) {
        return restore(hasPixels(background), std::move(image1), std::move(image2), mask1, mask2,
                       swappedAxes);
    }
    _extras.clear();
    _appearances = 2;
    beginJob(ctx, hasPixels(background), swappedAxes);
    const bool result = analyzeFromScratch(background, image1, image2);
    // The receiver is borrowed for this job only; a later step must not reach it through a stale
    // pointer.
    _ctx = nullptr;
    return result;
}

bool ImageStitcher::restore(bool withBackground, cv::Mat image1, cv::Mat image2,
                            const cv::Mat& mask1, const cv::Mat& mask2, bool swappedAxes) {
    if (!hasStoredData(mask1, mask2)) {
        return false;
    }
    _extras.clear();
    _appearances = 2;
    beginJob(nullptr, withBackground, swappedAxes);
    _image1Full = std::move(image1);
    _image2Full = std::move(image2);
    // The pyramids may still be those of the previous pictures, so they must not count as current
    // for the new ones.
    _blenderCurrent = false;
    _fullPicturesReleased = false;
    _mask1 = mask1;
    _mask2 = mask2;
    _imagesWarped = false;
    _featuresValid = true;
    _processingStopped.store(false);
    _fullImageSize = cv::Size(_image1Full.cols, _image1Full.rows);
    return true;
}

bool ImageStitcher::analyzeFromScratch(cv::Mat& background, cv::Mat& image1, cv::Mat& image2) {
    if (!_backgroundValid) {
        background.release();
    }
    if (!hasPixels(image1) || !hasPixels(image2)) {
        return false;
    }
    _backgroundFull = background;
    _image1Full = image1;
    _image2Full = image2;
    _blenderCurrent = false;
    _fullPicturesReleased = false;
    // The record shares the pixels now, so process's own references are let go. If they stayed,
    // releasing the full background in prepareAnalysisImages would free nothing.
    background.release();
    image1.release();
    image2.release();
    _imagesWarped = false;
    _featuresValid = true;
    // A stop asked for earlier is forgotten here; one that arrives later makes the next
    // updateProgress return false.
    _processingStopped.store(false);
    _blender.clear();
    _renderBuffers[0].release();
    _renderBuffers[1].release();
    // No earlier render is left to build the next one on, so this must change together with the
    // buffers.
    _lastRender = -1;
    if (!prepareAnalysisImages()) {
        return false;
    }
    createFeatureTools();
    const bool result = analyzeImages();
    _extractor.release();
    return result;
}

bool ImageStitcher::prepareAnalysisImages() {
    _fullImageSize = cv::Size(_image1Full.cols, _image1Full.rows);
    if (_image2Full.size() != _image1Full.size() ||
        (_backgroundValid && _backgroundFull.size() != _image1Full.size())) {
        ESLog("Images must have the same size!");
        return false;
    }
    const int depth1 = _image1Full.depth(), channels1 = _image1Full.channels();
    for (const cv::Mat* picture : {&_image1Full, &_image2Full, &_backgroundFull}) {
        // Without a background this matrix is empty and would fail the layout check.
        if (picture == &_backgroundFull && !_backgroundValid) {
            continue;
        }
        if (picture->depth() != CV_8U || (picture->channels() != 3 && picture->channels() != 4) ||
            picture->depth() != depth1 || picture->channels() != channels1) {
            ESLog("Images must be 8-bit colour pictures of one layout!");
            return false;
        }
    }
    for (const ExtraPicture& extra : _extras) {
        if (!hasPixels(extra.full) || extra.full.size() != _image1Full.size()) {
            ESLog("Images must have the same size!");
            return false;
        }
        if (extra.full.depth() != depth1 || extra.full.channels() != channels1) {
            ESLog("Images must be 8-bit colour pictures of one layout!");
            return false;
        }
    }
    int longer = std::max(_image1Full.cols, _image1Full.rows);
    int divisor = 1;
    // Halves until the longer side fits: 4032 x 3024 at 1000 goes 2016, 1008, 504, so the divisor
    // is 8 and the copy 504 x 378. A picture that already fits keeps divisor 1.
    while (_analysisResX < longer) {
        longer /= 2;
        divisor *= 2;
    }
    // The shorter side of a very narrow picture could divide to 0, which resize doesn't accept: 3
    // rows at divisor 4 become 1.
    const cv::Size analysisSize(std::max(1, _image1Full.cols / divisor),
                                std::max(1, _image1Full.rows / divisor));
    if (_backgroundValid) {
        cv::resize(_backgroundFull, _background, analysisSize, 0, 0, cv::INTER_LINEAR);
        // The full background is given up once its small copy exists; the full subject pictures
        // stay, as the result is blended from them.
        _backgroundFull.release();
    }
    cv::resize(_image1Full, _image1, analysisSize, 0, 0, cv::INTER_LINEAR);
    cv::resize(_image2Full, _image2, analysisSize, 0, 0, cv::INTER_LINEAR);
    for (ExtraPicture& extra : _extras) {
        cv::resize(extra.full, extra.analysis, analysisSize, 0, 0, cv::INTER_LINEAR);
    }
    return true;
}

bool ImageStitcher::analyzeImages() {
    // The masks need aligned pictures, so a failed or stopped alignment must end the analysis
    // here.
    if (!alignImages()) {
        return false;
    }
    return computeDifferenceMasks();
}

bool ImageStitcher::updateProgress(float fraction) {
    if (_processingStopped.load()) {
        ESLog("updateProgress: processing interrupted!");
        return false;
    }
    // Qualified because the member of the same name hides the free function.
    nembrix::updateProgress(_ctx, fraction);
    return true;
}

}  // namespace nembrix
