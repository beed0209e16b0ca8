#include "imagesets/ESCapturedImageSet.h"

#include <opencv2/core/utility.hpp>

#include "ImageProcessing/AlignmentStages.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {

namespace {

constexpr float kMaskBlendingFactor = 150.0f;

// A stored grey picture as an 8-bit single-channel matrix; empty when it can't be read.
cv::Mat readGreyMatrix(const std::optional<std::string>& path) {
    if (!path || !fileExists(*path)) {
        return cv::Mat();
    }
    const auto picture = readJpegFile(*path);
    return picture ? picture->CVGrayscaleMat() : cv::Mat();
}

bool hasPixels(const cv::Mat& matrix) {
    return matrix.data != nullptr && matrix.total() > 0;
}

// Passes the engine's progress on and asks the engine again to stop when the set was asked to:
// the engine forgets a stop asked before its run started.
class StopRelay : public ProgressReceiver {
  public:
    StopRelay(ProgressReceiver* receiver, const std::atomic<bool>& stop, ImageStitcher& stitcher)
        : receiver_(receiver), stop_(stop), stitcher_(stitcher) {}
    void updateProgressFromEngine(float fraction) override {
        if (stop_.load()) {
            stitcher_.stopProcessing();
        }
        if (receiver_) {
            receiver_->updateProgressFromEngine(fraction);
        }
    }

  private:
    ProgressReceiver* receiver_;
    const std::atomic<bool>& stop_;
    ImageStitcher& stitcher_;
};

}  // namespace

ESCapturedImageSet& ESCapturedImageSet::instance() {
    static ESCapturedImageSet set;
    return set;
}

ESCapturedImageSet::ESCapturedImageSet(ESImageDatabase* store, std::string documentsDirectory)
    : store_(store), documentsDirectory_(std::move(documentsDirectory)), _queue("org.nembrix") {}

ESImageDatabase& ESCapturedImageSet::store() {
    return store_ ? *store_ : ESImageDatabase::instance();
}

bool ESCapturedImageSet::areCoordinatesSwapped(ImageOrientation orientation) {
    return nembrix::areCoordinatesSwapped(orientation);
}

bool ESCapturedImageSet::isEmpty() const {
    const auto initialized = [](const std::shared_ptr<ESCapturedImage>& capture) {
        return capture && capture->isInitialized();
    };
    return !initialized(_image1) && !initialized(_image2) && !initialized(_imageBack);
}

void ESCapturedImageSet::setEffectsQueue(std::shared_ptr<ESEffectsQueue> queue) {
    _effectsQueue = std::move(queue);
    // A new holder starts counting again, so its counter says nothing about the cached picture.
    _imageFinalFiltered.reset();
}

void ESCapturedImageSet::clear() {
    for (auto* capture : {&_image1, &_image2, &_imageBack}) {
        if (*capture) {
            (*capture)->clear();
        }
        capture->reset();
    }
    _effectsQueue.reset();
    _mask1.release();
    _mask2.release();
    _maskFinal.release();
    _imageFinal.release();
    emptyHomographies();
    _stitcher.clear();
    _processedImageId = -1;
    removeTemporaryFiles();
}

HomographySet ESCapturedImageSet::homographies() const {
    return {_homography1, _homography2, _homography1Full, _homography2Full};
}

void ESCapturedImageSet::setHomographies(const HomographySet& homographies) {
    _homography1 = homographies[0];
    _homography2 = homographies[1];
    _homography1Full = homographies[2];
    _homography2Full = homographies[3];
}

void ESCapturedImageSet::emptyHomographies() {
    setHomographies({});
}

bool ESCapturedImageSet::processStoredSet(int index) {
    const auto item = store().getImageAt(index);
    if (!item) {
        ESLog("Can't open item at position %d!", index);
        return false;
    }
    // Six independent files: decoded side by side, the three pictures first.
    std::shared_ptr<ESCapturedImage>* captures[] = {&_image1, &_image2, &_imageBack};
    const int captureKinds[] = {kFirstCaptureFile, kSecondCaptureFile, kBackgroundCaptureFile};
    cv::Mat* masks[] = {&_maskFinal, &_mask1, &_mask2};
    const int maskKinds[] = {kBlendedMaskFile, kMask1File, kMask2File};
    cv::parallel_for_(cv::Range(0, 6), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            if (i < 3) {
                // The engine's layout, three channels; the background's pixels are needed only
                // when the set is analysed again.
                const std::string path = item->fileNameFor(captureKinds[i]).value_or("");
                constexpr auto kLayout = JpegColourLayout::RedGreenBlue;
                auto capture = captureKinds[i] == kBackgroundCaptureFile
                                   ? ESCapturedImage::initWithPathDeferred(path, kLayout)
                                   : ESCapturedImage::initWithPath(path, kLayout);
                capture->flushUIImage();
                *captures[i] = std::move(capture);
            } else {
                *masks[i - 3] = readGreyMatrix(item->fileNameFor(maskKinds[i - 3]));
            }
        }
    });

    setEffectsQueue(ESEffectsQueue::queueForItem(item->fileNameFor(kEffectQueueFile).value_or("")));
    loadHomography(item->fileNameFor(kHomographyFile).value_or(""));
    dropImplausibleHomographies();

    const ImageOrientation orientation = _image1->imageOrientation();
    ESLog("Reading image orientation: %s", imageOrientationName(orientation));
    storeCapturedOrientation(orientation);
    return true;
}

// Stored homographies are restored without a second look by the engine: ones its own
// acceptance rule would refuse for these pictures (a damaged or crafted file: zeros, huge values,
// strong perspective) count as missing, so the set is aligned again from its captures.
void ESCapturedImageSet::dropImplausibleHomographies() {
    if (_homography1.empty() || !_image1 || _image1->mat().empty() || _mask1.empty()) {
        return;
    }
    const bool backgroundMode = _imageBack && _imageBack->isInitialized();
    HomographyPair analysis, full;
    analysis.homography1 = _homography1;
    analysis.homography2 = _homography2;
    full.homography1 = _homography1Full;
    full.homography2 = _homography2Full;
    if (isPairAcceptable(_mask1.size(), analysis, backgroundMode) &&
        isPairAcceptable(_image1->mat().size(), full, backgroundMode)) {
        return;
    }
    ESLog("Stored homographies are implausible: the set is aligned again");
    emptyHomographies();
}

bool ESCapturedImageSet::process(int index, ProgressReceiver* context) {
    _stopRequested.store(false);
    _capturesUnreadable = false;
    _processedImageId = index;
    if (index < 0) {
        setEffectsQueue(std::make_shared<ESEffectsQueue>());
    } else if (!processStoredSet(index)) {
        return false;
    }
    if (!_image1 || !_image2) {
        _capturesUnreadable = true;
        return false;
    }

    if (_maskFinal.rows == 0 || _maskFinal.cols == 0) {
        ESLog("Final mask has invalid size. We must recalculate everything from scratch");
        _homography1.release();
        _homography2.release();
        _maskFinal.release();
    }
    _stitcher.clear();
    if (_stopRequested.load()) {
        ESLog("updateProgress: processing interrupted!");
        return false;
    }
    _stitcher.setHomographies(_homography1, _homography2, _homography1Full, _homography2Full);
    const bool hasBackground = _imageBack && _imageBack->isInitialized();
    const bool restoring = _stitcher.hasStoredData(_mask1, _mask2);

    // From here on only these headers hold the pixels; the captures reload from their files. A
    // stored set is restored without its background's pixels.
    cv::Mat background = hasBackground && !restoring ? _imageBack->mat() : cv::Mat();
    cv::Mat matrix1 = _image1->mat();
    cv::Mat matrix2 = _image2->mat();
    if (matrix1.empty() || matrix2.empty()) {
        ESLog("process: the captured pictures can't be read");
        _capturesUnreadable = true;
        return false;
    }
    for (auto* capture : {&_image1, &_image2, &_imageBack}) {
        if (*capture) {
            (*capture)->flush();
        }
    }
    StopRelay relay(context, _stopRequested, _stitcher);
    const bool swapped = areCoordinatesSwapped(capturedOrientation_);
    bool result = restoring ? _stitcher.restore(hasBackground, std::move(matrix1),
                                                std::move(matrix2), _mask1, _mask2, swapped)
                            : _stitcher.process(&relay, std::move(background), std::move(matrix1),
                                                std::move(matrix2), _mask1, _mask2, swapped);
    result = result && !_stopRequested.load() &&
             _stitcher.finalizeProcessing(kMaskBlendingFactor, true, &relay);
    if (!result) {
        return false;
    }
    // Renders and the brushes' pictures need only the engine's pyramids, which hold the aligned
    // pictures exactly: the full pictures are given back at once.
    _stitcher.releaseFullPictures();
    if (hasPixels(_maskFinal) && _maskFinal.size() == _stitcher.alignedSize() &&
        _maskFinal.dims == 2) {
        return true;
    }
    ESLog("previous final mask was invalid, we must take the new one");
    _maskFinal = _stitcher.maskFinal();
    return true;
}

void ESCapturedImageSet::recalculate() {
    _stitcher.finalizeProcessing(kMaskBlendingFactor, false);
    _maskFinal = _stitcher.maskFinal();
}

void ESCapturedImageSet::renderWithMask(const cv::Mat& mask) {
    _imageFinal = _stitcher.renderWithMask(mask);
    _imageFinalFiltered.reset();
}

void ESCapturedImageSet::selectOptionMask1() {
    _maskFinal = _stitcher.selectOptionMask(2);
}

void ESCapturedImageSet::selectOptionMask2() {
    _maskFinal = _stitcher.selectOptionMask(1);
}

std::optional<Picture> ESCapturedImageSet::getFinalImageFiltered() {
    if (!_effectsQueue) {
        setEffectsQueue(std::make_shared<ESEffectsQueue>());
    }
    if (_imageFinalFiltered && _effectInstance == _effectsQueue->instance()) {
        return _imageFinalFiltered;
    }
    if (_imageFinal.empty()) {
        return std::nullopt;
    }
    _effectInstance = _effectsQueue->instance();
    _imageFinalFiltered =
        _effectsQueue->processImage(Picture::imageWithCVMat(_imageFinal, capturedOrientation_));
    return _imageFinalFiltered;
}

}  // namespace nembrix
