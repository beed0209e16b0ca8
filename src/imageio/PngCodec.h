#pragma once

#include <optional>
#include <string>

#include "common/AtomicFile.h"
#include "imageio/JpegCodec.h"
#include "imageio/Picture.h"

namespace nembrix {

// Reads a PNG resource. Colour comes out as red, green, blue, alpha (4 channels, alpha set to 255
// where the file has none); grey files stay one channel. Tag "Up"; the file's metadata kept.
// nullopt and a log line when the file is missing, broken or above the pixel limit.
std::optional<Picture> decodePng(const Bytes& bytes, const std::string& source,
                                 uint64_t maxPixels = kMaxPicturePixels);
std::optional<Picture> readPngFile(const std::string& path, uint64_t maxPixels = kMaxPicturePixels);

// Writes grey, red-green-blue or red-green-blue-alpha pixels as PNG, atomically, with the
// metadata when given (its EXIF block made fit for pixels of this size shown with `orientation`,
// "Up" for pixels already turned upright). False, a log line and errno telling why on failure.
bool writePngFile(const std::string& path, const cv::Mat& pixels,
                  const PictureMetadata* metadata = nullptr,
                  ImageOrientation orientation = ImageOrientationUp);
// The same bytes in memory; empty on failure.
Bytes encodePng(const cv::Mat& pixels, const PictureMetadata* metadata = nullptr,
                ImageOrientation orientation = ImageOrientationUp);

// Reads a JPEG (colour in `jpegLayout`) or a PNG, whichever the file is.
std::optional<Picture> readPictureFile(
    const std::string& path, uint64_t maxPixels = kMaxPicturePixels,
    JpegColourLayout jpegLayout = JpegColourLayout::RedGreenBlueUnused);

}  // namespace nembrix
