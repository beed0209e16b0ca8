/*
 * Keeps one capture as a picture and as a matrix, and brings back whichever is asked for.
 * Everything read from a file goes through loadFromPath(), which renews both forms together;
 * image() alone can also build its form from the other. The flush methods drop a form to save
 * memory, and the next image() or mat() call restores it.
 */
#include "imagesets/ESCapturedImage.h"

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "imageio/JpegCodec.h"

namespace nembrix {

// A capture is returned even when the file can't be read, so callers must ask isInitialized() and
// not test the pointer.
std::shared_ptr<ESCapturedImage> ESCapturedImage::initWithPath(const std::string& path,
                                                               JpegColourLayout layout) {
    auto capture = std::make_shared<ESCapturedImage>();
    capture->_imagePath = path;
    capture->_layout = layout;
    capture->loadFromPath();
    if (capture->_image) {
        capture->_imageOrientation = capture->_image->imageOrientation();
        capture->initialized_ = true;
    }
    return capture;
}

std::shared_ptr<ESCapturedImage> ESCapturedImage::initWithPathDeferred(const std::string& path,
                                                                       JpegColourLayout layout) {
    auto capture = std::make_shared<ESCapturedImage>();
    capture->_imagePath = path;
    capture->_layout = layout;
    // A sound header does not prove that the pixels decode: mat() can still come back empty later.
    if (const auto orientation = readJpegFileOrientation(path)) {
        capture->_imageOrientation = *orientation;
        capture->initialized_ = true;
    }
    return capture;
}

std::shared_ptr<ESCapturedImage> ESCapturedImage::initWithUIImage(
    const std::optional<Picture>& picture) {
    auto capture = std::make_shared<ESCapturedImage>();
    if (picture && !picture->empty()) {
        capture->_image = picture;
        capture->_imageOrientation = picture->imageOrientation();
        capture->_mat = picture->CVMat();
        capture->initialized_ = true;
    }
    return capture;
}

void ESCapturedImage::loadFromPath() {
    _image.reset();
    if (_imagePath) {
        _image = readJpegFile(*_imagePath, kMaxPicturePixels, _layout);
    }
    // A decoded colour picture is already in the matrix layout: share it rather than copy it.
    const int colourChannels = _layout == JpegColourLayout::RedGreenBlue ? 3 : 4;
    // A grey file has one channel and so takes the other branch, where CVMat() gives four channels
    // and the conversion brings them down to three if the layout wants that.
    if (_image && _image->pixels().channels() == colourChannels &&
        _image->pixels().isContinuous()) {
        _mat = _image->pixels();
    } else {
        _mat = _image ? _image->CVMat() : cv::Mat();
        if (!_mat.empty() && colourChannels == 3) {
            cv::cvtColor(_mat, _mat, cv::COLOR_RGBA2RGB);
        }
    }
}

std::optional<Picture> ESCapturedImage::image() {
    if (_image) {
        return _image;
    }
    if (hasMat()) {
        // The matrix carries no orientation, so the one remembered from loading is given back to
        // the picture.
        _image = Picture::imageWithCVMat(_mat, _imageOrientation);
        return _image;
    }
    loadFromPath();
    return _image;
}

const cv::Mat& ESCapturedImage::mat() {
    if (!hasMat()) {
        loadFromPath();
    }
    return _mat;
}

void ESCapturedImage::flushUIImage() {
    _image.reset();
}

// The matrix of a capture without a file is the only copy that can be counted on, so it stays.
void ESCapturedImage::flushMat() {
    if (!_imagePath) {
        ESLog("Can't flush matrix, image path is not defined!");
        return;
    }
    _mat.release();
}

void ESCapturedImage::flush() {
    flushUIImage();
    flushMat();
}

// The path is kept, so a later mat() or image() would load the file again, though the initialized
// flag stays false.
void ESCapturedImage::clear() {
    _image.reset();
    _mat.release();
    initialized_ = false;
}

}  // namespace nembrix
