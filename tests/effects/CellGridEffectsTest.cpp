#include <gtest/gtest.h>

#include <limits>

#include "effects/CellGridEffects.h"
#include "effects/EffectTestSupport.h"

namespace nembrix {
namespace {

using testing::maxDifference;
using testing::pixelAt;
using testing::randomPicture;
using testing::uniformPicture;

TEST(PixellateEffect, CellWidthBelowOnePixelLeavesThePictureUnchanged) {
    const cv::Mat input = randomPicture(23, 15, 5);
    for (const float width : {0.0f, -0.5f, 0.01f, std::numeric_limits<float>::quiet_NaN()}) {
        PixellateEffect pixellate;
        pixellate.setCellWidth(width);
        EXPECT_EQ(maxDifference(pixellate.filter(input), input), 0) << width;
    }
}

TEST(PixellateEffect, EveryPixelTakesTheColourAtItsCellCentre) {
    // 8x4 pixels, cells of 0.25 of the width = 2x2 pixels; the cell centre lies between four
    // pixels, so each cell shows their average.
    cv::Mat input(4, 8, CV_8UC4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            input.at<cv::Vec4b>(y, x) = cv::Vec4b(x * 30, y * 60, 0, 255);
        }
    }
    PixellateEffect pixellate;
    pixellate.setCellWidth(0.25f);
    const cv::Mat out = pixellate.filter(input);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int cellX = x / 2 * 2, cellY = y / 2 * 2;
            EXPECT_EQ(pixelAt(out, x, y), cv::Vec4b(cellX * 30 + 15, cellY * 60 + 30, 0, 255))
                << x << "," << y;
        }
    }
}

TEST(PolkaDotEffect, DotOfTheCentreColourOnBlackKeepingAlpha) {
    const cv::Mat input = uniformPicture(40, 20, {10, 200, 90, 140});
    PolkaDotEffect polka;
    polka.setCellWidth(0.5f);  // 20x20-pixel cells, dot radius 9 pixels
    const cv::Mat out = polka.filter(input);
    EXPECT_EQ(pixelAt(out, 10, 10), cv::Vec4b(10, 200, 90, 140));
    EXPECT_EQ(pixelAt(out, 29, 10), cv::Vec4b(10, 200, 90, 140));
    EXPECT_EQ(pixelAt(out, 0, 0), cv::Vec4b(0, 0, 0, 140));
    EXPECT_EQ(pixelAt(out, 39, 19), cv::Vec4b(0, 0, 0, 140));
    // 1.5 pixels beyond the radius on the horizontal line through the centre, and inside on the
    // vertical one: the dot is round in pixels although the picture is not square.
    EXPECT_EQ(pixelAt(out, 0, 10), cv::Vec4b(0, 0, 0, 140));
    EXPECT_EQ(pixelAt(out, 10, 2), cv::Vec4b(10, 200, 90, 140));
    EXPECT_EQ(pixelAt(out, 10, 0), cv::Vec4b(0, 0, 0, 140));
}

TEST(HalftoneEffect, DarkCellsGetLargeBlackDotsLightCellsNone) {
    HalftoneEffect halftone;
    halftone.setCellWidth(0.5f);
    const cv::Mat black = halftone.filter(uniformPicture(40, 20, {0, 0, 0, 30}));
    EXPECT_EQ(pixelAt(black, 10, 10), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(black, 10, 1), cv::Vec4b(0, 0, 0, 255));  // radius 10 pixels
    EXPECT_EQ(pixelAt(black, 0, 0), cv::Vec4b(255, 255, 255, 255));

    const cv::Mat white = halftone.filter(uniformPicture(40, 20, {255, 255, 255, 255}));
    EXPECT_EQ(cv::countNonZero(white.reshape(1) != 255), 0);
}

}  // namespace
}  // namespace nembrix
