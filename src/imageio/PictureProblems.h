#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imageio/JpegCodec.h"

namespace nembrix {

// The formats pictures are read in, for messages.
inline constexpr const char* kReadableFormats = "JPEG and PNG";

// Why `path` could not be read as a picture, for the user: it does not exist, is a folder, cannot
// be opened, is in another format, has more pixels than `maxPixels`, or is damaged. Asked after a
// read failed; looks only at the file's first bytes.
std::string unreadablePictureMessage(const std::string& path,
                                     uint64_t maxPixels = kMaxPicturePixels);

// Pictures narrower or lower than this are refused: there is too little in them to find a subject
// in and to align two of them, and a set made of them would show nothing.
inline constexpr int kMinPictureSide = 32;

// Empty when a picture of this stored size can be composed; else why not.
std::string pictureSizeProblem(const std::string& path, int width, int height);

// The stored width and height of a JPEG or PNG file from its header, without decoding it; nullopt
// when the file or its header cannot be read. Lets a set of pictures be refused for its sizes
// before any of them is decoded.
struct StoredPictureSize {
    uint64_t width = 0, height = 0;
    bool operator==(const StoredPictureSize&) const = default;
};
std::optional<StoredPictureSize> readStoredPictureSize(const std::string& path);

}  // namespace nembrix
