/*
 * Pins the numeric orientation values 0 to 7 and the conversions built on them: log names, the
 * swap of width and height, device orientation and EXIF tags. The tables are indexed by the raw
 * value, so renumbering the orientations would break them. Each test also feeds in values outside
 * the known range and fixes the fallback.
 */
#include <gtest/gtest.h>

#include "common/ImageOrientation.h"

using namespace nembrix;

TEST(ImageOrientation, NamesAsLogLinesPrintThem) {
    const char* expected[] = {"Up",          "Down",          "Left",          "Right",
                              "Up-Mirrored", "Down-Mirrored", "Left-Mirrored", "Right-Mirrored"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(imageOrientationName(i), expected[i]) << i;
    }
    // The nearest values outside 0 to 7 on either side get a name, not a null pointer.
    EXPECT_STREQ(imageOrientationName(8), "Unknown");
    EXPECT_STREQ(imageOrientationName(-1), "Unknown");
}

TEST(ImageOrientation, CoordinatesSwappedOnlyForQuarterTurns) {
    // True for the left and right turns, plain (2, 3) and mirrored (6, 7).
    const bool expected[] = {false, false, true, true, false, false, true, true};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(areCoordinatesSwapped(i), expected[i]) << i;
    }
    EXPECT_FALSE(areCoordinatesSwapped(8));
    EXPECT_FALSE(areCoordinatesSwapped(1000));
}

TEST(ImageOrientation, DeviceOrientationMapping) {
    EXPECT_EQ(imageOrientationForDeviceOrientation(DeviceOrientationPortrait),
              ImageOrientationRight);
    EXPECT_EQ(imageOrientationForDeviceOrientation(DeviceOrientationPortraitUpsideDown),
              ImageOrientationLeft);
    EXPECT_EQ(imageOrientationForDeviceOrientation(DeviceOrientationLandscapeLeft),
              ImageOrientationUp);
    EXPECT_EQ(imageOrientationForDeviceOrientation(DeviceOrientationLandscapeRight),
              ImageOrientationDown);
    // Values that match none of the four cases above fall back to the same result as portrait.
    for (DeviceOrientation other : {0, 5, 6, 7, -3}) {
        EXPECT_EQ(imageOrientationForDeviceOrientation(other), ImageOrientationRight) << other;
    }
}

TEST(ImageOrientation, ExifValuesMapBothWays) {
    struct Case {
        int exif;
        ImageOrientation orientation;
    };
    const Case cases[] = {{1, ImageOrientationUp},           {3, ImageOrientationDown},
                          {8, ImageOrientationLeft},         {6, ImageOrientationRight},
                          {2, ImageOrientationUpMirrored},   {4, ImageOrientationDownMirrored},
                          {5, ImageOrientationLeftMirrored}, {7, ImageOrientationRightMirrored}};
    // Checking both directions on one table keeps them inverse: 6 gives Right, and Right gives 6
    // again.
    for (const auto& c : cases) {
        EXPECT_EQ(imageOrientationFromExif(c.exif), c.orientation) << c.exif;
        EXPECT_EQ(exifFromImageOrientation(c.orientation), c.exif) << c.exif;
    }
    // EXIF tags run from 1 to 8; the neighbours on both sides give -1, which imageOrientationName
    // prints as "Unknown".
    EXPECT_EQ(imageOrientationFromExif(0), -1);
    EXPECT_EQ(imageOrientationFromExif(9), -1);
}
