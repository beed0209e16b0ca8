#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "common/AtomicFile.h"
#include "common/ImageOrientation.h"
#include "imageio/PictureMetadata.h"

namespace nembrix {

// The kinds of file a photo is written as.
enum class PictureFormat { Jpeg, Png, Tiff, Webp };

// For messages: the kinds and the endings that choose them.
inline constexpr const char* kWritableFormats =
    "JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, .tiff) or WebP (.webp)";
// The words --format takes.
inline constexpr const char* kFormatWords = "jpeg, png, tiff or webp";

// The quality photos are written at unless asked otherwise: well above what the eye tells
// apart, at about half the size of quality 100.
inline constexpr int kDefaultPhotoQuality = 95;

// The kind a file name's ending chooses (any letter case); nullopt for any other ending.
std::optional<PictureFormat> pictureFormatForPath(const std::string& path);
// The kind a word names: jpeg, jpg, png, tiff, tif, webp (any letter case).
std::optional<PictureFormat> pictureFormatNamed(const std::string& word);
const char* pictureFormatName(PictureFormat format);

struct PictureEncoding {
    PictureFormat format = PictureFormat::Jpeg;
    int quality = kDefaultPhotoQuality;         // JPEG and WebP, 1..100
    int tiffBits = 8;                           // 8 or 16
    const PictureMetadata* metadata = nullptr;  // nullptr: none carried over
};

// Encodes the pixels (grey, red-green-blue, or red-green-blue plus a fourth byte) stored with
// `orientation`: a JPEG keeps the orientation as its tag, the other kinds are turned upright.
// Empty on failure.
Bytes encodePicture(const cv::Mat& pixels, ImageOrientation orientation,
                    const PictureEncoding& encoding);

// Writes encoded bytes to `path` atomically, or to standard output when `path` is "-". False with
// errno telling why on failure.
bool writeEncodedPicture(const std::string& path, const Bytes& bytes);

}  // namespace nembrix
