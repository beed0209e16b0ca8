/*
 * Pins down the sizes that ThumbnailMetrics derives from a screen's width, height and scale. Sizes
 * come in two units: points for laying out pictures and cells, and pixels for the thumbnail files.
 * The tests also cover the items per row and the check that tells whether a stored thumbnail still
 * fits the screen.
 */
#include <gtest/gtest.h>

#include "imagesets/ThumbnailMetrics.h"

namespace nembrix {
namespace {

// Orientation numbers as the metrics take them: on a 320x480 screen, 1 gives a window width of 320
// and 3 gives 480.
constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

TEST(ThumbnailMetrics, ThumbnailSizesOfTheKnownScreens) {
    const struct {
        ScreenDescription screen;
        bool landscape;
        cv::Size thumbnail;
    } cases[] = {
        {{320, 480, 2}, false, {290, 222}}, {{320, 480, 2}, true, {292, 224}},
        {{320, 480, 1}, false, {145, 111}}, {{320, 480, 1}, true, {146, 112}},
        {{320, 568, 2}, true, {350, 268}},
    };
    for (const auto& c : cases) {
        const ThumbnailMetrics metrics(c.screen);
        EXPECT_EQ(metrics.thumbnailPixelSize(c.landscape), c.thumbnail)
            << c.screen.heightPoints << "@" << c.screen.scale << " landscape " << c.landscape;
        // A thumbnail made for the screen passes the load check of the same screen.
        EXPECT_TRUE(metrics.isCurrentThumbnailSize(c.thumbnail, c.landscape));
    }
}

// Pictures are 12 points larger each way than their thumbnails: 290x222 pixels at scale 2 are
// 145x111 points, against 157x123 here.
TEST(ThumbnailMetrics, PictureSizesInPoints) {
    const ThumbnailMetrics small({320, 480, 2});
    EXPECT_EQ(small.imageWidth(kPortrait), 157);
    EXPECT_EQ(small.imageHeight(kPortrait), 123);
    EXPECT_EQ(small.imageWidth(kLandscape), 158);
    EXPECT_EQ(small.imageHeight(kLandscape), 124);
    EXPECT_EQ(small.cellHeight(kLandscape), 124);
    EXPECT_EQ(small.windowWidth(kPortrait), 320);
    EXPECT_EQ(small.windowWidth(kLandscape), 480);

    const ThumbnailMetrics tall({320, 568, 2});
    EXPECT_NEAR(tall.imageWidth(kLandscape), 187.333, 0.001);  // not rounded
    EXPECT_EQ(tall.imageHeight(kLandscape), 146);
    // 187.333 less 12 is 175.333 points, but the file has 350 pixels, which is 2 times 175: the
    // fraction does not reach the pixel size.
    EXPECT_EQ(tall.loadCheckPixelSize(true), cv::Size(350, 268));
}

TEST(ThumbnailMetrics, ItemsPerRowByOrientation) {
    const ThumbnailMetrics metrics({320, 480, 2});
    // Numbers outside 1 to 4, here 0 and 5, get three items as 3 and 4 do.
    const int expected[][2] = {{1, 2}, {2, 2}, {3, 3}, {4, 3}, {0, 3}, {5, 3}};
    for (const auto& [orientation, items] : expected) {
        EXPECT_EQ(metrics.numberOfItemsForOrientation(orientation), items) << orientation;
    }
}

// Width and height are compared in order, so a turned thumbnail fails although its sides have the
// right lengths.
TEST(ThumbnailMetrics, LoadCheckRejectsThumbnailsOfAnotherScreen) {
    const ThumbnailMetrics metrics({320, 568, 2});
    EXPECT_FALSE(metrics.isCurrentThumbnailSize({292, 224}, true));  // made on 320x480@2
    EXPECT_FALSE(metrics.isCurrentThumbnailSize({268, 350}, true));  // turned
    EXPECT_TRUE(metrics.isCurrentThumbnailSize({290, 222}, false));  // portrait is the same
}

}  // namespace
}  // namespace nembrix
