#include <gtest/gtest.h>

#include "effects/EdgeEffects.h"
#include "effects/EffectTestSupport.h"

namespace nembrix {
namespace {

using testing::pixelAt;
using testing::uniformPicture;

// Left half one colour, right half another.
cv::Mat twoHalves(int width, int height, cv::Vec4b left, cv::Vec4b right) {
    cv::Mat picture = uniformPicture(width, height, left);
    picture.colRange(width / 2, width).setTo(cv::Scalar(right[0], right[1], right[2], right[3]));
    return picture;
}

TEST(SketchEffect, FlatAreasWhiteEdgesDarkAlphaOne) {
    const cv::Mat input = twoHalves(10, 6, {255, 255, 255, 90}, {0, 0, 0, 90});
    const cv::Mat out = SketchEffect().filter(input);
    EXPECT_EQ(pixelAt(out, 1, 3), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(pixelAt(out, 8, 3), cv::Vec4b(255, 255, 255, 255));
    // Beside the edge g2 = 4 (grey 1 against 0), far above 1: black.
    EXPECT_EQ(pixelAt(out, 4, 3), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(out, 5, 3), cv::Vec4b(0, 0, 0, 255));
    // The edge is also found at the top and bottom rows, where reads are clamped.
    EXPECT_EQ(pixelAt(out, 4, 0), cv::Vec4b(0, 0, 0, 255));
}

TEST(SketchEffect, WeakEdgeGivesGreyOfOneMinusGradientLength) {
    // Luminance step of 20/255 across a vertical edge: g2 = 4 * 20/255 beside it.
    const cv::Mat input = twoHalves(10, 6, {120, 120, 120, 255}, {140, 140, 140, 255});
    const cv::Mat out = SketchEffect().filter(input);
    const double expected = (1.0 - 4.0 * 20.0 / 255.0) * 255.0;
    EXPECT_NEAR(pixelAt(out, 4, 3)[0], expected, 0.6);
}

TEST(ToonEffect, FlatAreasPosterisedAndRedEdgesBlack) {
    const cv::Mat input = twoHalves(10, 6, {30, 77, 240, 200}, {200, 77, 240, 200});
    const cv::Mat out = ToonEffect().filter(input);
    // floor(c * 10 + 0.5) / 10: 30 -> 0.1, 77 -> 0.3, 240 -> 0.9, 200 -> 0.8.
    EXPECT_EQ(pixelAt(out, 1, 3), cv::Vec4b(26, 77, 230, 200));
    EXPECT_EQ(pixelAt(out, 8, 3), cv::Vec4b(204, 77, 230, 200));
    EXPECT_EQ(pixelAt(out, 4, 3), cv::Vec4b(0, 0, 0, 200));
    EXPECT_EQ(pixelAt(out, 5, 3), cv::Vec4b(0, 0, 0, 200));
}

TEST(ToonEffect, OnlyTheRedChannelDrawsLines) {
    // A strong step in green alone draws nothing.
    const cv::Mat input = twoHalves(10, 6, {100, 0, 0, 255}, {100, 255, 0, 255});
    const cv::Mat out = ToonEffect().filter(input);
    EXPECT_EQ(pixelAt(out, 4, 3), cv::Vec4b(102, 0, 0, 255));
    EXPECT_EQ(pixelAt(out, 5, 3), cv::Vec4b(102, 255, 0, 255));
}

TEST(ToonEffect, GradientJustBelowTheThresholdKeepsColour) {
    // Red step of 12/255: beside the edge the length is 4 * 12/255 = 0.188 < 0.2.
    const cv::Mat below = twoHalves(10, 6, {100, 0, 0, 255}, {112, 0, 0, 255});
    EXPECT_NE(pixelAt(ToonEffect().filter(below), 4, 3)[0], 0);
    // 13/255 gives 0.204: black.
    const cv::Mat above = twoHalves(10, 6, {100, 0, 0, 255}, {113, 0, 0, 255});
    EXPECT_EQ(pixelAt(ToonEffect().filter(above), 4, 3)[0], 0);
}

}  // namespace
}  // namespace nembrix
