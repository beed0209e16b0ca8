#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ImageOrientation.h"

namespace nembrix {

struct ExifOrientationResult {
    ImageOrientation orientation = ImageOrientationUp;
    // Empty when the tag was read or simply absent; otherwise why "Up" was assumed.
    std::string problem;
};

// Reads the orientation tag of a JPEG. A missing EXIF block or tag means "Up"; a corrupt block or
// a value outside 1..8 also gives "Up", with the reason in `problem`.
ExifOrientationResult readExifOrientation(const uint8_t* data, size_t size);

}  // namespace nembrix
