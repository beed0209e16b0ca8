#pragma once

#include <set>
#include <string>

#include <opencv2/core.hpp>

#include "cli/Arguments.h"
#include "imageio/PictureEncoder.h"

namespace nembrix::cli {

// Where and how a command writes its photo: the file (or "-" for standard output), its kind,
// quality, TIFF depth, and whether the input's metadata is carried over.
struct PhotoOutput {
    std::string path;
    PictureFormat format = PictureFormat::Jpeg;
    int quality = kDefaultPhotoQuality;
    int tiffBits = 8;
    bool strip = false;

    bool toStandardOutput() const { return path == "-"; }
};

// The options every photo-writing command takes.
inline const std::set<std::string> kPhotoOutputValued = {"--quality", "--format", "--bits"};
inline const std::set<std::string> kPhotoOutputFlags = {"--strip"};

// Fills `output` for the photo going to `path` from the options in `split`; `defaultQuality`
// applies without --quality. Returns what is wrong, empty when all is sound: an ending or
// --format naming no kind (the message names the accepted kinds), "-" without --format, a
// --format that contradicts the ending, a quality outside 1..100, --bits other than 8 or 16 or
// for a kind other than TIFF.
std::string parsePhotoOutput(const SplitArguments& split, const std::string& path,
                             int defaultQuality, PhotoOutput& output);

// Encodes and writes the photo (see encodePicture), with `metadata` unless stripped. False with
// errno telling why.
bool writePhoto(const PhotoOutput& output, const cv::Mat& pixels, ImageOrientation orientation,
                const PictureMetadata* metadata);

// "can't write PATH: <cause>" from errno, for the message of a failed write.
std::string writeFailure(const std::string& path);

// The size of a written file; -1 for standard output or a file that cannot be measured.
long long fileBytes(const std::string& path);

// The help lines of these options (after the command's own), `defaultQuality` stated.
std::string photoOutputHelp(int defaultQuality);

}  // namespace nembrix::cli
