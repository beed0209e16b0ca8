#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imageio/Picture.h"
#include "imageio/PictureMetadata.h"

namespace nembrix {

// Pictures with more pixels than this are refused before any pixel memory is allocated.
constexpr uint64_t kMaxPicturePixels = 64ull * 1024 * 1024;

// How a colour JPEG's pixels come out: red, green, blue and an unused fourth byte (the layout
// pictures are kept in), or only red, green, blue, which the engine takes as they are, so a
// caller that hands the pixels straight to it needs no converted copy.
enum class JpegColourLayout { RedGreenBlueUnused, RedGreenBlue };

// Decodes a JPEG without turning its pixels: colour pictures come out in `layout`, grey ones as
// one channel. The EXIF orientation becomes the tag. A picture that cannot be decoded completely
// gives nullopt and one log line naming `source`.
std::optional<Picture> decodeJpeg(const uint8_t* data, size_t size, const std::string& source,
                                  uint64_t maxPixels = kMaxPicturePixels,
                                  JpegColourLayout layout = JpegColourLayout::RedGreenBlueUnused);
std::optional<Picture> readJpegFile(const std::string& path, uint64_t maxPixels = kMaxPicturePixels,
                                    JpegColourLayout layout = JpegColourLayout::RedGreenBlueUnused);

// The orientation tag of a JPEG file whose frame header is sound and within maxPixels, without
// decoding its pixels (a fault further in shows only when it is decoded). nullopt and one log
// line otherwise.
std::optional<ImageOrientation> readJpegFileOrientation(const std::string& path,
                                                        uint64_t maxPixels = kMaxPicturePixels);

// The metadata of a JPEG file, without decoding its pixels; nullptr when it has none or cannot be
// read.
std::shared_ptr<const PictureMetadata> readJpegFileMetadata(const std::string& path);

// Encodes grey, red-green-blue or red-green-blue-unused pixels at the given quality (1..100;
// colour at full chroma resolution from kFullChromaQuality up, else halved both ways) with an
// EXIF block carrying the orientation and, when given, the rest of `metadata` (see
// jpegMetadataSegments). Empty on failure.
inline constexpr int kFullChromaQuality = 90;
std::vector<uint8_t> encodeJpeg(const cv::Mat& pixels, ImageOrientation orientation,
                                int quality = 100, const PictureMetadata* metadata = nullptr);

// Writes the picture as a JPEG (quality 100 unless told) with its metadata: either the complete
// new file replaces the old one or nothing changes. False (and a log line naming the cause, which
// errno keeps) on failure.
bool writeJpegFile(const std::string& path, const Picture& picture, int quality = 100);
bool writeJpegFile(const std::string& path, const cv::Mat& pixels, ImageOrientation orientation,
                   int quality = 100, const PictureMetadata* metadata = nullptr);

}  // namespace nembrix
