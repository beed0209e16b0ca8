/*
 * Maps orientation tags to names, axis swaps and EXIF values, and device orientations to tags.
 * Both tables are indexed by the tag's number, so their order must follow the enum in the header.
 * The EXIF table serves both directions: read by index one way, searched the other.
 */
#include "common/ImageOrientation.h"

#include <array>
#include <cstddef>

namespace nembrix {

namespace {

constexpr std::array<const char*, 8> kNames = {
    "Up",          "Down",          "Left",          "Right",
    "Up-Mirrored", "Down-Mirrored", "Left-Mirrored", "Right-Mirrored",
};

// Indexed by ImageOrientation: the EXIF value that shows the stored pixels the same way.
constexpr std::array<int, 8> kExifForOrientation = {1, 3, 8, 6, 2, 4, 5, 7};

}  // namespace

const char* imageOrientationName(ImageOrientation orientation) {
    if (orientation < 0 || orientation >= static_cast<ImageOrientation>(kNames.size())) {
        return "Unknown";
    }
    return kNames[static_cast<size_t>(orientation)];
}

// The four left and right tags are quarter turns: a stored 2000x1500 picture is shown as
// 1500x2000.
bool areCoordinatesSwapped(ImageOrientation orientation) {
    switch (orientation) {
        case ImageOrientationLeft:
        case ImageOrientationRight:
        case ImageOrientationLeftMirrored:
        case ImageOrientationRightMirrored:
            return true;
        default:
            return false;
    }
}

ImageOrientation imageOrientationForDeviceOrientation(DeviceOrientation deviceOrientation) {
    switch (deviceOrientation) {
        case DeviceOrientationPortrait:
            return ImageOrientationRight;
        case DeviceOrientationPortraitUpsideDown:
            return ImageOrientationLeft;
        case DeviceOrientationLandscapeLeft:
            return ImageOrientationUp;
        case DeviceOrientationLandscapeRight:
            return ImageOrientationDown;
        // Unknown, face up and face down don't tell which edge is up, so they count as portrait.
        default:
            return ImageOrientationRight;
    }
}

ImageOrientation imageOrientationFromExif(int exifOrientation) {
    // EXIF 6 is found at index 3, the Right tag.
    for (size_t i = 0; i < kExifForOrientation.size(); ++i) {
        if (kExifForOrientation[i] == exifOrientation) {
            return static_cast<ImageOrientation>(i);
        }
    }
    // exifFromImageOrientation turns this -1 into 1, so an invalid 0 comes back as 1.
    return -1;
}

int exifFromImageOrientation(ImageOrientation orientation) {
    if (orientation < 0 ||
        orientation >= static_cast<ImageOrientation>(kExifForOrientation.size())) {
        return 1;
    }
    return kExifForOrientation[static_cast<size_t>(orientation)];
}

}  // namespace nembrix
