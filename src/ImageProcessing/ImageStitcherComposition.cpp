// Final composition: the full-size final mask, the crop to the common area, the option previews,
// the full-size blender and rendering.

#include <cstring>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/Homography.h"
#include "ImageProcessing/ImageStitcher.h"
#include "common/Log.h"

namespace nembrix {

namespace {

// A blender's 16-bit result as an 8-bit picture, each channel clamped to 0..255.
cv::Mat eightBit(const cv::Mat& blended) {
    cv::Mat result;
    if (!blended.empty()) {
        blended.convertTo(result, CV_8U);
    }
    return result;
}

bool isMask(const cv::Mat& mask) {
    return !mask.empty() && mask.type() == CV_8UC1;
}

// cropToCommonArea without a second buffer for a matrix nobody else holds: the area moves to the
// front of the matrix's own buffer row after row (a row's new place never starts after its old
// one, and never reaches a row still to be moved) and the matrix becomes a continuous header of
// the area's size over that buffer. A shared matrix is copied as cropToCommonArea does, so a
// caller's pixels never change.
bool isOnlyHolder(const cv::Mat& matrix) {
    return matrix.u != nullptr && matrix.u->refcount == 1 && matrix.isContinuous() &&
           matrix.data == matrix.datastart;
}

// Moves `area` of a matrix nobody else holds to the front of its buffer (see below).
void moveAreaToFront(cv::Mat& matrix, const cv::Rect& area) {
    const size_t rowBytes = area.width * matrix.elemSize();
    for (int y = 0; y < area.height; ++y) {
        std::memmove(matrix.data + y * rowBytes, matrix.ptr(area.y + y, area.x), rowBytes);
    }
    matrix = matrix.reshape(0, 1).colRange(0, area.width * area.height).reshape(0, area.height);
}

void cropToCommonAreaInPlace(cv::Mat& matrix, const cv::Mat& a, const cv::Mat& b) {
    if (!isOnlyHolder(matrix)) {
        matrix = cropToCommonArea(matrix, a, b);
        return;
    }
    const auto area = commonArea(matrix.size(), a, b);
    if (!area) {
        ESLog("image bounds are incorrect, we will not create a subimage!");
        return;
    }
    moveAreaToFront(matrix, *area);
}

// The same for the area every picture of a set of more than two covers.
void cropToCommonAreaInPlace(cv::Mat& matrix, const std::vector<cv::Mat>& homographies) {
    const auto area = commonArea(matrix.size(), homographies);
    if (!area) {
        ESLog("image bounds are incorrect, we will not create a subimage!");
        return;
    }
    if (isOnlyHolder(matrix)) {
        moveAreaToFront(matrix, *area);
    } else {
        matrix = matrix(*area).clone();
    }
}

}  // namespace

bool ImageStitcher::finalizeProcessing(float maskBlendingFactor, bool fullRun,
                                       ProgressReceiver* ctx) {
    _ctx = ctx;
    const bool result = finalize(maskBlendingFactor, fullRun);
    _ctx = nullptr;
    return result;
}

bool ImageStitcher::finalize(float maskBlendingFactor, bool fullRun) {
    _maskBlendingFactor = maskBlendingFactor;
    if (!isHomographyValid(_homography1Full) || !isHomographyValid(_homography2Full)) {
        ESLog("homography matrices are invalid!");
        return false;
    }
    if (_fullImageSize.width == 0 || _fullImageSize.height == 0) {
        ESLog("_fullImageSize is invalid!");
        return false;
    }
    if (!_fullPicturesReleased && (_image1Full.empty() || _image2Full.empty())) {
        ESLog("the full pictures were released, there is nothing to finalize!");
        return false;
    }
    if (!_fullPicturesReleased && _image1Full.size() != _image2Full.size()) {
        // Only a stored set whose two pictures differ in size gets here.
        ESLog("Images must have the same size!");
        return false;
    }
    if (!isMask(_mask2) ||
        (_backgroundValid && (!isMask(_mask1) || _mask1.size() != _mask2.size())) ||
        (!_mask1.empty() && (!isMask(_mask1) || _mask1.size() != _mask2.size())) ||
        !isHomographyValid(_homography1) || !isHomographyValid(_homography2)) {
        // Only a stored set with damaged masks or homographies gets here.
        ESLog("analysis masks or homographies are invalid!");
        return false;
    }
    if (!extrasValid()) {
        ESLog("analysis masks or homographies of pictures 3 to %d are invalid!", _appearances);
        return false;
    }
    for (const ExtraPicture& extra : _extras) {
        if (!_fullPicturesReleased && extra.full.size() != _image1Full.size()) {
            ESLog("Images must have the same size!");
            return false;
        }
    }
    // The full pictures are warped and cropped once. A later full run finds them warped already
    // and must not crop them again: they would shrink and no longer match the mask's crop.
    const bool cropPictures = fullRun && !_imagesWarped;
    if (fullRun && !warpFullImages()) {
        return false;
    }
    computeFinalMask();
    if (!updateProgress(0.91f))
        return false;

    if (_backgroundValid && _rotateToImage1) {
        const cv::Mat source = _maskFinal.clone();
        cv::warpPerspective(source, _maskFinal, invertHomography(_homography1), source.size(),
                            cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
        for (ExtraPicture& extra : _extras) {
            const cv::Mat layer = extra.layer;
            cv::warpPerspective(layer, extra.layer, invertHomography(_homography1), layer.size(),
                                cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS, cv::BORDER_CONSTANT,
                                cv::Scalar::all(0));
        }
    }
    if (!updateProgress(0.92f))
        return false;

    cv::Mat fullMask;
    cv::resize(_maskFinal, fullMask, _fullImageSize, 0, 0, cv::INTER_LINEAR);

    cv::Mat a, b;
    if (_backgroundValid && _rotateToImage1) {
        a = invertHomography(_homography1Full);
        b = multiplyHomographies(a, _homography2Full);
    } else if (_backgroundValid) {
        a = _homography1Full;
        b = _homography2Full;
    } else {
        a = _homography1Full;
        b = invertHomography(_homography1Full);
    }
    if (_extras.empty()) {
        if (cropPictures) {
            cropToCommonAreaInPlace(_image1Full, a, b);
            cropToCommonAreaInPlace(_image2Full, a, b);
            _blenderCurrent = false;
        }
        cropToCommonAreaInPlace(fullMask, a, b);
    } else {
        cropExtraLayers(cropHomographies(a, b), cropPictures, fullMask);
    }

    // A restored record has no analysis copies: with a background its previews wait until they
    // are asked for (reopening for editing shows none). Without one they are made here, on the
    // caller's thread: the option selector that shows them reads them on the main thread.
    const bool restored = (_image1.empty() || _image2.empty()) && _backgroundValid;
    _previewsPending = false;
    _imageOption1.release();
    _imageOption2.release();
    if (!updateProgress(0.93f))
        return false;
    if (!restored) {
        makeOptionPreviews();
    }
    if (!updateProgress(0.95f))
        return false;
    if (!updateProgress(0.98f))
        return false;

    // The pyramids change only with the pictures: a recomputed mask renders on the kept ones.
    if (!_blenderCurrent) {
        _renderBuffers[0].release();
        _renderBuffers[1].release();
        _lastRender = -1;
        if (_extras.empty()) {
            _blender.setImages(_image2Full, _image1Full);
        } else {
            std::vector<cv::Mat> pictures{_image1Full, _image2Full};
            for (const ExtraPicture& extra : _extras) {
                pictures.push_back(extra.full);
            }
            _blender.setImages(pictures);
        }
        _blenderCurrent = true;
    }
    _maskFinal = fullMask;
    _previewsPending = restored;
    return updateProgress(0.99f);
}

void ImageStitcher::cropExtraLayers(const std::vector<cv::Mat>& homographies, bool cropPictures,
                                    cv::Mat& fullMask) {
    if (cropPictures) {
        cropToCommonAreaInPlace(_image1Full, homographies);
        cropToCommonAreaInPlace(_image2Full, homographies);
        for (ExtraPicture& extra : _extras) {
            cropToCommonAreaInPlace(extra.full, homographies);
        }
        _blenderCurrent = false;
    }
    cropToCommonAreaInPlace(fullMask, homographies);
    for (ExtraPicture& extra : _extras) {
        cv::Mat layer;
        cv::resize(extra.layer, layer, _fullImageSize, 0, 0, cv::INTER_LINEAR);
        cropToCommonAreaInPlace(layer, homographies);
        extra.layer = layer;
    }
}

void ImageStitcher::makeOptionPreviews() {
    if (_image1.empty() || _image2.empty()) {
        cv::resize(_image1Full, _image1, _mask2.size(), 0, 0, cv::INTER_LINEAR);
        cv::resize(_image2Full, _image2, _mask2.size(), 0, 0, cv::INTER_LINEAR);
    }
    const float scale = float(alignedSize().width) / float(_image1.cols);
    LaplacianBlending previewBlender(std::max(1, static_cast<int>(2.0f / scale)));
    previewBlender.setImages(_image2, _image1);
    _imageOption1 = eightBit(previewBlender.blend(_mask2));
    _imageOption2 = eightBit(previewBlender.blend(_mask1));
    if (!_imageOption1.empty()) {
        _imageOption1 =
            cropToCommonArea(_imageOption1, _homography1, invertHomography(_homography1));
    }
    if (!_imageOption2.empty()) {
        _imageOption2 =
            cropToCommonArea(_imageOption2, _homography1, invertHomography(_homography1));
    }
}

void ImageStitcher::makePendingPreviews() {
    if (_previewsPending) {
        _previewsPending = false;
        makeOptionPreviews();
    }
}

void ImageStitcher::releaseFullPictures() {
    // Pending previews are made later from the analysis copies, which need the full pictures.
    if (_previewsPending && (_image1.empty() || _image2.empty())) {
        cv::resize(_image1Full, _image1, _mask2.size(), 0, 0, cv::INTER_LINEAR);
        cv::resize(_image2Full, _image2, _mask2.size(), 0, 0, cv::INTER_LINEAR);
    }
    _fullPicturesReleased = _blenderCurrent && _blender.hasPyramids();
    _image1Full.release();
    _image2Full.release();
    for (ExtraPicture& extra : _extras) {
        extra.full.release();
    }
}

cv::Mat ImageStitcher::alignedPicture(int which) const {
    if (which < 1 || which > _appearances) {
        return cv::Mat();
    }
    if (_appearances > 2) {
        const cv::Mat& full = which == 1   ? _image1Full
                              : which == 2 ? _image2Full
                                           : _extras[which - 3].full;
        if (full.empty()) {
            return _fullPicturesReleased ? _blender.pictureAt(which) : cv::Mat();
        }
        if (full.channels() == 3) {
            return full;
        }
        cv::Mat colour;
        cv::cvtColor(full, colour, cv::COLOR_RGBA2RGB);
        return colour;
    }
    const cv::Mat& full = which == 1 ? _image1Full : _image2Full;
    if (!full.empty()) {
        if (full.channels() == 3) {
            return full;
        }
        cv::Mat colour;
        cv::cvtColor(full, colour, cv::COLOR_RGBA2RGB);
        return colour;
    }
    // The blender was given picture 2 first.
    return _fullPicturesReleased ? _blender.picture(which != 1) : cv::Mat();
}

cv::Size ImageStitcher::alignedSize() const {
    return _fullPicturesReleased ? _blender.imageSize() : _image1Full.size();
}

int ImageStitcher::freeRenderBuffer() const {
    for (int i = 0; i < 2; ++i) {
        const cv::Mat& buffer = _renderBuffers[i];
        if (buffer.empty() || (buffer.u != nullptr && buffer.u->refcount == 1)) {
            return i;
        }
    }
    return -1;
}

cv::Mat ImageStitcher::renderWithMask(const cv::Mat& mask) {
    if (_appearances > 2) {
        // Layer 2 replaced, the others as they are.
        std::vector<cv::Mat> layers = maskLayers();
        layers[0] = mask;
        return renderWithMasks(layers);
    }
    const int target = freeRenderBuffer();
    cv::Mat fresh;
    cv::Mat& out = target >= 0 ? _renderBuffers[target] : fresh;
    // The last result is kept (and never written by its holders): only what the mask's change
    // reaches is blended again, the rest comes from it.
    const bool rendered = _lastRender >= 0 && target >= 0
                              ? _blender.reblendTo8Bit(mask, _renderBuffers[_lastRender], out)
                              : _blender.blendTo8Bit(mask, out);
    // A result in a fresh buffer is not kept, so the next render starts from scratch.
    _lastRender = rendered ? target : -1;
    if (!rendered) {
        ESLog("renderWithMask: nothing to render for a mask of %d x %d", mask.cols, mask.rows);
        return cv::Mat();
    }
    return out;
}

cv::Mat ImageStitcher::selectOptionMask(int which) {
    const cv::Mat& source = which == 2 ? _mask2 : _mask1;
    if (_maskFinal.empty() || source.empty()) {
        ESLog("selectOptionMask: there is no option mask to install");
        return _maskFinal;
    }
    cv::Mat stretched;
    cv::resize(source, stretched, _maskFinal.size(), 0, 0, cv::INTER_LINEAR);
    // Written into the final mask's own pixels: whoever shares them sees the new option.
    stretched.copyTo(_maskFinal);
    return _maskFinal;
}

}  // namespace nembrix
