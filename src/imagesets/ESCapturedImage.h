#pragma once

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "imageio/JpegCodec.h"
#include "imageio/Picture.h"

namespace nembrix {

// One picture of an image set (first subject, second subject or background), kept in two forms
// that are loaded on demand and released separately: the picture (for showing and encoding) and
// the engine's colour matrix (red, green, blue, unused). A capture with a file path can always be
// brought back from its file; one without a path lives only in memory, so its matrix is never
// released by flushMat().
class ESCapturedImage {
  public:
    // An empty capture: not initialized, no path, orientation "Up".
    ESCapturedImage() = default;

    // Loads the JPEG at `path` (both forms in memory when it loads; not initialized otherwise).
    // With JpegColourLayout::RedGreenBlue the matrix (and a picture loaded from the file) has
    // three channels: the engine takes them as they are, a quarter less work per full-size pass.
    static std::shared_ptr<ESCapturedImage> initWithPath(
        const std::string& path, JpegColourLayout layout = JpegColourLayout::RedGreenBlueUnused);
    // Like initWithPath, but only the file's header and orientation tag are read: the pixels
    // are decoded on first use. For a capture that may not be needed (a reopened set's
    // background). Initialized when the header is sound.
    static std::shared_ptr<ESCapturedImage> initWithPathDeferred(
        const std::string& path, JpegColourLayout layout = JpegColourLayout::RedGreenBlueUnused);
    // Keeps the given picture, no path.
    static std::shared_ptr<ESCapturedImage> initWithUIImage(const std::optional<Picture>& picture);

    bool isInitialized() const { return initialized_; }
    bool initialized() const { return initialized_; }
    void setInitialized(bool initialized) { initialized_ = initialized; }

    ImageOrientation imageOrientation() const { return _imageOrientation; }
    const std::optional<std::string>& imagePath() const { return _imagePath; }

    // The picture: from memory, else made from the matrix (file not read), else loaded from the
    // file (which also renews the matrix).
    std::optional<Picture> image();
    // The matrix: from memory, else loaded from the file (which also replaces the picture). The
    // caller shares it and must not change its pixels.
    const cv::Mat& mat();

    void flushUIImage();
    // Refused, with a log line, when there is no file to reload from.
    void flushMat();
    void flush();
    // Releases both forms, path or not, and clears the initialized flag.
    void clear();

  private:
    void loadFromPath();
    bool hasMat() const { return !_mat.empty(); }

    bool initialized_ = false;
    ImageOrientation _imageOrientation = ImageOrientationUp;
    cv::Mat _mat;
    std::optional<Picture> _image;
    std::optional<std::string> _imagePath;
    JpegColourLayout _layout = JpegColourLayout::RedGreenBlueUnused;
};

}  // namespace nembrix
