#pragma once

#include <cstdint>

namespace nembrix {

// Orientation tag of a picture. Pixels are always kept as stored; the tag says how to show them.
using ImageOrientation = int32_t;

enum : ImageOrientation {
    ImageOrientationUp = 0,
    ImageOrientationDown = 1,
    ImageOrientationLeft = 2,
    ImageOrientationRight = 3,
    ImageOrientationUpMirrored = 4,
    ImageOrientationDownMirrored = 5,
    ImageOrientationLeftMirrored = 6,
    ImageOrientationRightMirrored = 7,
};

// Device orientation as the motion and toolkit layers report it.
using DeviceOrientation = int32_t;

enum : DeviceOrientation {
    DeviceOrientationUnknown = 0,
    DeviceOrientationPortrait = 1,
    DeviceOrientationPortraitUpsideDown = 2,
    DeviceOrientationLandscapeLeft = 3,
    DeviceOrientationLandscapeRight = 4,
    DeviceOrientationFaceUp = 5,
    DeviceOrientationFaceDown = 6,
};

// "Up", "Down", ... as log lines print them; "Unknown" for values outside 0..7.
const char* imageOrientationName(ImageOrientation orientation);

// True when the shown picture's width and height are the stored matrix's height and width.
bool areCoordinatesSwapped(ImageOrientation orientation);

// The tag a set gets from the device orientation at its first picture.
ImageOrientation imageOrientationForDeviceOrientation(DeviceOrientation deviceOrientation);

// EXIF orientation (1..8) to tag and back. Values outside 1..8 give nullopt-like -1.
ImageOrientation imageOrientationFromExif(int exifOrientation);
int exifFromImageOrientation(ImageOrientation orientation);

}  // namespace nembrix
