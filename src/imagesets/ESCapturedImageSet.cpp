/*
 * Holds the pictures, masks, mask layers and homographies of one image set and drives the engine
 * with them. process() takes the captures already in memory or first loads a stored set, then lets
 * the engine restore or analyse it and finalizes the result. Rendering is a separate step:
 * renderWithMask() or renderWithMasks() makes the picture, and getFinalImageFiltered() runs it
 * through the effects queue and caches it. The vectors for pictures 3 and up are sized by
 * setAppearanceCount(), which must therefore come before anything that fills them.
 */
#include "imagesets/ESCapturedImageSet.h"

#include <algorithm>

#include <opencv2/core/utility.hpp>

#include "ImageProcessing/AlignmentStages.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/StoredSetShape.h"

namespace nembrix {

namespace {

// Used by both the first run and recalculate(), so that their masks are blended alike.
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
        // The flag is looked at on every progress report, so a stop reaches the engine at its next
        // report.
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

// A set made without a store of its own works on the shared database.
ESImageDatabase& ESCapturedImageSet::store() {
    return store_ ? *store_ : ESImageDatabase::instance();
}

bool ESCapturedImageSet::areCoordinatesSwapped(ImageOrientation orientation) {
    return nembrix::areCoordinatesSwapped(orientation);
}

// A capture that exists but did not load counts as missing.
bool ESCapturedImageSet::isEmpty() const {
    const auto initialized = [](const std::shared_ptr<ESCapturedImage>& capture) {
        return capture && capture->isInitialized();
    };
    for (int which = 1; which <= _appearanceCount; ++which) {
        if (initialized(image(which))) {
            return false;
        }
    }
    return !initialized(_imageBack);
}

// Pictures 1 and 2 have members of their own; the vectors hold the rest, picture 3 at index 0.
// Going from 5 pictures to 3 leaves one entry, and pictures 4 and 5 (indices 1 and 2) are cleared
// first, which frees their pixels even if somebody else still shares the capture. minAppearances
// must be at least 2, or the subtraction would go negative and turn into a huge size.
void ESCapturedImageSet::setAppearanceCount(int count) {
    _appearanceCount =
        std::clamp(count, ImageStitcher::minAppearances, ImageStitcher::maxAppearances);
    const size_t extra = static_cast<size_t>(_appearanceCount - 2);
    for (size_t i = extra; i < _extraImages.size(); ++i) {
        if (_extraImages[i]) {
            _extraImages[i]->clear();
        }
    }
    _extraImages.resize(extra);
    _extraMasks.resize(extra);
    _extraMaskLayers.resize(extra);
}

// A number outside the set gives a reference to a lasting null pointer, so callers can test the
// result without checking the range first.
const std::shared_ptr<ESCapturedImage>& ESCapturedImageSet::image(int which) const {
    static const std::shared_ptr<ESCapturedImage> none;
    if (which == 1) {
        return _image1;
    }
    if (which == 2) {
        return _image2;
    }
    if (which >= 3 && which <= _appearanceCount) {
        return _extraImages[static_cast<size_t>(which - 3)];
    }
    return none;
}

// The picture count must already cover `which`; the set does not grow to take a further picture.
void ESCapturedImageSet::setImage(int which, std::shared_ptr<ESCapturedImage> capture) {
    if (which < 1 || which > _appearanceCount) {
        ESLog("setImage: no picture %d in a set of %d", which, _appearanceCount);
        return;
    }
    (which == 1   ? _image1
     : which == 2 ? _image2
                  : _extraImages[static_cast<size_t>(which - 3)]) = std::move(capture);
}

// Gives the addresses of the slots, so that callers can empty them as well as read them. The
// background comes last and a slot may hold null. The addresses go stale when setAppearanceCount()
// resizes the vector.
std::vector<std::shared_ptr<ESCapturedImage>*> ESCapturedImageSet::captureSlots() {
    std::vector<std::shared_ptr<ESCapturedImage>*> slots = {&_image1, &_image2};
    for (auto& capture : _extraImages) {
        slots.push_back(&capture);
    }
    slots.push_back(&_imageBack);
    return slots;
}

// Entry `which - 1` belongs to picture `which`. The copies are headers that share their pixels
// with the members.
std::vector<cv::Mat> ESCapturedImageSet::differenceMasks() const {
    std::vector<cv::Mat> masks = {_mask1, _mask2};
    masks.insert(masks.end(), _extraMasks.begin(), _extraMasks.end());
    return masks;
}

// A set of n pictures has n - 1 layers: _maskFinal serves pictures 1 and 2, and each further
// picture adds one.
std::vector<cv::Mat> ESCapturedImageSet::getFinalMaskLayers() {
    std::vector<cv::Mat> layers = {_maskFinal};
    layers.insert(layers.end(), _extraMaskLayers.begin(), _extraMaskLayers.end());
    return layers;
}

// The reverse of getFinalMaskLayers(). For a set of three, layers[0] becomes _maskFinal and
// layers[1] becomes _extraMaskLayers[0]; any other number of layers is refused and the old ones
// stay.
void ESCapturedImageSet::setFinalMaskLayers(std::vector<cv::Mat> layers) {
    if (layers.size() != static_cast<size_t>(_appearanceCount - 1)) {
        ESLog("setFinalMaskLayers: %zu layers for a set of %d pictures", layers.size(),
              _appearanceCount);
        return;
    }
    _maskFinal = layers[0];
    std::move(layers.begin() + 1, layers.end(), _extraMaskLayers.begin());
}

void ESCapturedImageSet::setEffectsQueue(std::shared_ptr<ESEffectsQueue> queue) {
    _effectsQueue = std::move(queue);
    // A new holder starts counting again, so its counter says nothing about the cached picture.
    _imageFinalFiltered.reset();
}

// The picture count stays: it is what the next capture asks for, and a stored set sets its own.
void ESCapturedImageSet::clear() {
    // Clearing before letting go frees the pixels even where another owner keeps the capture
    // alive.
    for (auto* capture : captureSlots()) {
        if (*capture) {
            (*capture)->clear();
        }
        capture->reset();
    }
    // The cached filtered picture needs no reset here: with no queue, the next
    // getFinalImageFiltered() sets a new one, and that drops it.
    _effectsQueue.reset();
    _mask1.release();
    _mask2.release();
    _maskFinal.release();
    for (auto* matrices : {&_extraMasks, &_extraMaskLayers}) {
        for (auto& matrix : *matrices) {
            matrix.release();
        }
    }
    _imageFinal.release();
    emptyHomographies();
    _stitcher.clear();
    _processedImageId = -1;
    removeTemporaryFiles();
}

// Copies as many homographies as the fixed-size set has room for; places the list does not reach
// stay empty.
HomographySet ESCapturedImageSet::homographies() const {
    HomographySet first;
    for (size_t i = 0; i < first.size() && i < _homographies.size(); ++i) {
        first[i] = _homographies[i];
    }
    return first;
}

// The list always ends up as long as the picture count demands: a short one is filled up with
// empty matrices, a long one is cut. The length comes from the size of the homography file, so
// memory and file agree.
void ESCapturedImageSet::setHomographies(HomographyList homographies) {
    _homographies = std::move(homographies);
    _homographies.resize(homographyFileSize(_appearanceCount) / kHomographyBytes);
}

void ESCapturedImageSet::emptyHomographies() {
    setHomographies({});
}

// Resizes first, since the picture count may have changed after the list was last set; without
// that the index could lie outside it. The reference allows writing and holds until the list is
// resized again.
cv::Mat& ESCapturedImageSet::homographyOf(int which, bool full) {
    if (_homographies.size() != homographyFileSize(_appearanceCount) / kHomographyBytes) {
        _homographies.resize(homographyFileSize(_appearanceCount) / kHomographyBytes);
    }
    return _homographies[full ? fullHomographyIndex(which) : analysisHomographyIndex(which)];
}

// A list left over from another picture count fails on its length, even if none of its matrices is
// empty.
bool ESCapturedImageSet::hasAllHomographies() const {
    return _homographies.size() == homographyFileSize(_appearanceCount) / kHomographyBytes &&
           std::none_of(_homographies.begin(), _homographies.end(),
                        [](const cv::Mat& h) { return h.empty(); });
}

// The engine has separate getters for a set of two, so the source is chosen by picture count first
// and by picture number second. Both the analysis-size and the full-size homographies are taken.
void ESCapturedImageSet::takeHomographiesFromEngine() {
    const bool two = _appearanceCount == 2;
    for (int which = 1; which <= _appearanceCount; ++which) {
        homographyOf(which, false) = !two         ? _stitcher.homography(which)
                                     : which == 1 ? _stitcher.homography1()
                                                  : _stitcher.homography2();
        homographyOf(which, true) = !two         ? _stitcher.homographyFull(which)
                                    : which == 1 ? _stitcher.homography1Full()
                                                 : _stitcher.homography2Full();
    }
}

// Loads what the store has for the set at `index` into the members, without running the engine.
// Only a missing item makes it fail; unreadable captures come to light later, when runEngine()
// asks for their pixels.
bool ESCapturedImageSet::processStoredSet(int index) {
    const auto item = store().getImageAt(index);
    if (!item) {
        ESLog("Can't open item at position %d!", index);
        return false;
    }
    const StoredSetShape shape = inspectStoredSet(*item);
    for (const auto& problem : shape.problems) {
        ESLog("Opening %s: %s", item->baseName().c_str(), problem.c_str());
    }
    // Must come before the file lists below: they keep addresses of vector elements, which a
    // resize would move.
    setAppearanceCount(shape.appearances);
    const int count = _appearanceCount;
    // Independent files, decoded side by side: the pictures, then the masks.
    struct CaptureFile {
        std::shared_ptr<ESCapturedImage>* slot;
        std::string path;
        bool deferred;
    };
    struct MaskFile {
        cv::Mat* matrix;
        std::optional<std::string> path;
    };
    std::vector<CaptureFile> captures = {
        {&_image1, item->fileNameFor(kFirstCaptureFile).value_or(""), false},
        {&_image2, item->captureFileFor(2, count).value_or(""), false},
        // The background's pixels are needed only when the set is analysed again.
        {&_imageBack, item->fileNameFor(kBackgroundCaptureFile).value_or(""), true}};
    std::vector<MaskFile> masks = {{&_maskFinal, item->fileNameFor(kBlendedMaskFile)},
                                   {&_mask1, item->fileNameFor(kMask1File)},
                                   {&_mask2, item->fileNameFor(kMask2File)}};
    for (int which = 3; which <= count; ++which) {
        const size_t i = static_cast<size_t>(which - 3);
        captures.push_back({&_extraImages[i],
                            *item->appearanceFileFor(AppearanceFileKind::Capture, which), false});
        masks.push_back(
            {&_extraMasks[i], item->appearanceFileFor(AppearanceFileKind::DifferenceMask, which)});
        masks.push_back(
            {&_extraMaskLayers[i], item->appearanceFileFor(AppearanceFileKind::MaskLayer, which)});
    }
    const int files = static_cast<int>(captures.size() + masks.size());
    // Each file has a slot or matrix of its own, so the threads write to different places and need
    // no lock.
    cv::parallel_for_(cv::Range(0, files), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            if (i < static_cast<int>(captures.size())) {
                // The engine's layout, three channels.
                const CaptureFile& file = captures[static_cast<size_t>(i)];
                constexpr auto kLayout = JpegColourLayout::RedGreenBlue;
                auto capture = file.deferred
                                   ? ESCapturedImage::initWithPathDeferred(file.path, kLayout)
                                   : ESCapturedImage::initWithPath(file.path, kLayout);
                // Only the matrix is needed by the engine, and image() can make the picture from
                // it again.
                capture->flushUIImage();
                *file.slot = std::move(capture);
            } else {
                const MaskFile& file = masks[static_cast<size_t>(i) - captures.size()];
                *file.matrix = readGreyMatrix(file.path);
            }
        }
    });

    setEffectsQueue(ESEffectsQueue::queueForItem(item->fileNameFor(kEffectQueueFile).value_or("")));
    // Homographies of fewer pictures than the set has cannot align it: it is aligned again.
    if (!shape.homographiesUsable ||
        !loadHomography(item->fileNameFor(kHomographyFile).value_or(""))) {
        emptyHomographies();
    }
    // Has to follow the loading above, because it measures the homographies against the first
    // picture and its mask.
    dropImplausibleHomographies();

    // The first picture's orientation stands for the whole set.
    const ImageOrientation orientation = _image1->imageOrientation();
    ESLog("Reading image orientation: %s", imageOrientationName(orientation));
    storeCapturedOrientation(orientation);
    return true;
}

// Stored homographies are restored without a second look by the engine: ones its own
// acceptance rule would refuse for these pictures (a damaged or crafted file: zeros, huge values,
// strong perspective) count as missing, so the set is aligned again from its captures.
void ESCapturedImageSet::dropImplausibleHomographies() {
    // With an incomplete list, no first picture or no first mask there is nothing to judge, and
    // the homographies are left as they are.
    if (!hasAllHomographies() || !_image1 || _image1->mat().empty() || _mask1.empty()) {
        return;
    }
    const bool backgroundMode = _imageBack && _imageBack->isInitialized();
    bool acceptable = true;
    // Every further picture is judged as the partner of picture 1, as picture 2 is.
    for (int which = 2; which <= _appearanceCount && acceptable; ++which) {
        HomographyPair analysis, full;
        analysis.homography1 = homographyOf(1, false);
        analysis.homography2 = homographyOf(which, false);
        full.homography1 = homographyOf(1, true);
        full.homography2 = homographyOf(which, true);
        // Both scales must pass, each against its own size: the analysis homographies against the
        // mask, the full ones against the picture. One refused pair discards the homographies of
        // the whole set.
        acceptable = isPairAcceptable(_mask1.size(), analysis, backgroundMode) &&
                     isPairAcceptable(_image1->mat().size(), full, backgroundMode);
    }
    if (acceptable) {
        return;
    }
    ESLog("Stored homographies are implausible: the set is aligned again");
    emptyHomographies();
}

// A negative index means a new set whose captures are already in memory; it starts with a fresh
// effects queue. Otherwise the stored set is loaded first. After a false result,
// _capturesUnreadable tells unreadable pictures from other failures such as a stop.
bool ESCapturedImageSet::process(int index, ProgressReceiver* context) {
    // A stop asked for before this call is forgotten; one that arrives from here on is honoured.
    _stopRequested.store(false);
    _capturesUnreadable = false;
    _processedImageId = index;
    if (index < 0) {
        setEffectsQueue(std::make_shared<ESEffectsQueue>());
    } else if (!processStoredSet(index)) {
        return false;
    }
    // Checks only that the captures exist. Whether their pixels can be read is found out in
    // runEngine().
    for (int which = 1; which <= _appearanceCount; ++which) {
        if (!image(which)) {
            _capturesUnreadable = true;
            return false;
        }
    }
    const bool hasBackground = _imageBack && _imageBack->isInitialized();
    if (_appearanceCount > 2 && !hasBackground) {
        ESLog("process: a set of %d pictures needs its background", _appearanceCount);
        // For a stored set a missing background means that its file can't be used; for a new set
        // it is the caller's omission, so the flag stays false.
        _capturesUnreadable = index >= 0;
        return false;
    }

    // A new set normally comes through here too, having no final mask yet. Emptying the analysis
    // homographies keeps an earlier alignment from being handed to the engine.
    if (_maskFinal.rows == 0 || _maskFinal.cols == 0) {
        ESLog("Final mask has invalid size. We must recalculate everything from scratch");
        for (int which = 1; which <= _appearanceCount; ++which) {
            homographyOf(which, false).release();
        }
        _maskFinal.release();
    }
    _stitcher.clear();
    // Loading a stored set can take a while, so a stop asked for meanwhile is caught before the
    // engine starts.
    if (_stopRequested.load()) {
        ESLog("updateProgress: processing interrupted!");
        return false;
    }
    if (!runEngine(context, hasBackground)) {
        return false;
    }
    // Renders and the brushes' pictures need only the engine's pyramids, which hold the aligned
    // pictures exactly: the full pictures are given back at once.
    _stitcher.releaseFullPictures();
    // Needs the engine's aligned size, so it can't run before runEngine() has succeeded.
    keepValidMaskLayers();
    return true;
}

// Runs the engine on the set's pictures: restores a stored set from its masks and homographies,
// or analyses it, then finalizes. A set of two goes through the engine's two-picture calls.
bool ESCapturedImageSet::runEngine(ProgressReceiver* context, bool hasBackground) {
    const int count = _appearanceCount;
    const std::vector<cv::Mat> masks = differenceMasks();
    if (count == 2) {
        _stitcher.setHomographies(homographyOf(1, false), homographyOf(2, false),
                                  homographyOf(1, true), homographyOf(2, true));
    } else {
        std::vector<cv::Mat> analysis, full;
        for (int which = 1; which <= count; ++which) {
            analysis.push_back(homographyOf(which, false));
            full.push_back(homographyOf(which, true));
        }
        _stitcher.setHomographies(analysis, full);
    }
    const bool restoring =
        count == 2 ? _stitcher.hasStoredData(_mask1, _mask2) : _stitcher.hasStoredData(masks);

    // From here on only these headers hold the pixels; the captures reload from their files. A
    // stored set is restored without its background's pixels.
    cv::Mat background = hasBackground && !restoring ? _imageBack->mat() : cv::Mat();
    std::vector<cv::Mat> pictures;
    for (int which = 1; which <= count; ++which) {
        // mat() reloads a capture that was flushed, so an empty matrix here means that the file
        // can't be read. Returning now leaves the captures unflushed.
        pictures.push_back(image(which)->mat());
        if (pictures.back().empty()) {
            ESLog("process: the captured pictures can't be read");
            _capturesUnreadable = true;
            return false;
        }
    }
    // Drops the captures' own hold on the pixels, so that the headers moved into the engine below
    // are the last ones and it can free them. A capture without a file keeps its matrix, as
    // flushMat() refuses it.
    for (auto* capture : captureSlots()) {
        if (*capture) {
            (*capture)->flush();
        }
    }
    StopRelay relay(context, _stopRequested, _stitcher);
    const bool swapped = areCoordinatesSwapped(capturedOrientation_);
    bool result = false;
    if (count == 2) {
        result = restoring
                     ? _stitcher.restore(hasBackground, std::move(pictures[0]),
                                         std::move(pictures[1]), _mask1, _mask2, swapped)
                     : _stitcher.process(&relay, std::move(background), std::move(pictures[0]),
                                         std::move(pictures[1]), _mask1, _mask2, swapped);
    } else {
        result = restoring ? _stitcher.restore(hasBackground, std::move(pictures), masks, swapped)
                           : _stitcher.process(&relay, std::move(background), std::move(pictures),
                                               masks, swapped);
    }
    // Finalizing runs only after a successful, unstopped run. The flag is read again because a
    // stop may have come after the engine's last progress report.
    return result && !_stopRequested.load() &&
           _stitcher.finalizeProcessing(kMaskBlendingFactor, true, &relay);
}

// A stored layer of the wrong size (or none) gives way to the engine's own.
void ESCapturedImageSet::keepValidMaskLayers() {
    const auto fits = [this](const cv::Mat& layer) {
        return hasPixels(layer) && layer.size() == _stitcher.alignedSize() && layer.dims == 2;
    };
    if (!fits(_maskFinal)) {
        ESLog("previous final mask was invalid, we must take the new one");
        _maskFinal = _stitcher.maskFinal();
    }
    if (_appearanceCount == 2) {
        return;
    }
    const std::vector<cv::Mat> layers = _stitcher.maskLayers();
    for (size_t i = 0; i < _extraMaskLayers.size(); ++i) {
        // The engine's layer 0 is the place of _maskFinal, so the extra layers are shifted by one:
        // index 0 here is picture 3 and takes layers[1]. The second test guards against an engine
        // list that is too short.
        if (!fits(_extraMaskLayers[i]) && i + 1 < layers.size()) {
            ESLog("previous mask layer %zu was invalid, we must take the new one", i + 3);
            _extraMaskLayers[i] = layers[i + 1];
        }
    }
}

// Unlike keepValidMaskLayers(), this overwrites every layer the engine offers, fitting or not, so
// changes made to the masks are lost. It does not render: the picture stays as it was until the
// next render call.
void ESCapturedImageSet::recalculate() {
    _stitcher.finalizeProcessing(kMaskBlendingFactor, false);
    _maskFinal = _stitcher.maskFinal();
    if (_appearanceCount > 2) {
        const std::vector<cv::Mat> layers = _stitcher.maskLayers();
        for (size_t i = 0; i < _extraMaskLayers.size() && i + 1 < layers.size(); ++i) {
            _extraMaskLayers[i] = layers[i + 1];
        }
    }
}

// The filtered picture was made from the old render and its counter would still match, so it must
// be dropped by hand.
void ESCapturedImageSet::renderWithMask(const cv::Mat& mask) {
    _imageFinal = _stitcher.renderWithMask(mask);
    _imageFinalFiltered.reset();
}

// One layer means a set of two, which has its own engine call.
void ESCapturedImageSet::renderWithMasks(const std::vector<cv::Mat>& layers) {
    if (layers.size() == 1) {
        renderWithMask(layers[0]);
        return;
    }
    _imageFinal = _stitcher.renderWithMasks(layers);
    _imageFinalFiltered.reset();
}

// The numbers cross over: option 1 takes the engine's mask 2, and option 2 takes its mask 1. Only
// _maskFinal changes; a render call must follow for the picture to show it.
void ESCapturedImageSet::selectOptionMask1() {
    _maskFinal = _stitcher.selectOptionMask(2);
}

void ESCapturedImageSet::selectOptionMask2() {
    _maskFinal = _stitcher.selectOptionMask(1);
}

// Returns the cached picture while the queue's counter is unchanged, and otherwise runs the
// effects on the last render. Without a render there is nothing to filter and the result is empty.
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
    // Noted before the effects run, so that a change to the queue during the run leaves the
    // counters different and the next call filters again.
    _effectInstance = _effectsQueue->instance();
    _imageFinalFiltered =
        _effectsQueue->processImage(Picture::imageWithCVMat(_imageFinal, capturedOrientation_));
    return _imageFinalFiltered;
}

}  // namespace nembrix
