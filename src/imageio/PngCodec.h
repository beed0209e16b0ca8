#pragma once

#include <optional>
#include <string>

#include "common/AtomicFile.h"
#include "imageio/JpegCodec.h"
#include "imageio/Picture.h"

namespace nembrix {

// Reads a PNG resource. Colour comes out as red, green, blue, alpha (4 channels, alpha set to 255
// where the file has none); grey files stay one channel. Tag "Up". nullopt and a log line when the
// file is missing, broken or above the pixel limit.
std::optional<Picture> decodePng(const Bytes& bytes, const std::string& source,
                                 uint64_t maxPixels = kMaxPicturePixels);
std::optional<Picture> readPngFile(const std::string& path, uint64_t maxPixels = kMaxPicturePixels);

// Writes grey, red-green-blue or red-green-blue-alpha pixels as PNG, atomically.
bool writePngFile(const std::string& path, const cv::Mat& pixels);

// Reads a JPEG (colour in `jpegLayout`) or a PNG, whichever the file is.
std::optional<Picture> readPictureFile(
    const std::string& path, uint64_t maxPixels = kMaxPicturePixels,
    JpegColourLayout jpegLayout = JpegColourLayout::RedGreenBlueUnused);

}  // namespace nembrix
