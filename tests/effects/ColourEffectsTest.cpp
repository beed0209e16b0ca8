/*
 * Checks colour effects on small pictures, comparing output bytes, in red, green, blue, alpha
 * order, with values worked out by hand or recomputed from the formula in the test. The usual path
 * is to build a picture, set one parameter, call filter and read pixels back. Neutral parameters
 * must return the input, and parameters that would lead to a division by zero must still give a
 * defined picture. Some tests set the parameter through applyEffectValue instead, which rounds for
 * PosterizeEffect and drops values that are not finite for HazeEffect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "effects/ColourEffects.h"
#include "effects/EffectFactory.h"
#include "effects/EffectTestSupport.h"

namespace nembrix {
namespace {

using testing::maxDifference;
using testing::pixelAt;
using testing::randomPicture;
using testing::uniformPicture;

TEST(HazeEffect, DistanceZeroReturnsTheInput) {
    const cv::Mat input = randomPicture(17, 9, 1);
    HazeEffect haze;
    haze.setDistance(0.0f);
    EXPECT_EQ(maxDifference(haze.filter(input), input), 0);
}

// The distance is a fraction of full scale, so 0.2 is 51 in bytes: red 100 becomes (100 - 51) /
// 0.8 = 61.25, stored as 61, while blue 10 falls below zero and is clamped. Alpha goes through the
// same formula and stays 255 because full scale maps to itself for either sign of the distance.
TEST(HazeEffect, PositiveDistanceDarkensNegativeAddsVeilAndOpaqueStaysOpaque) {
    const cv::Mat input = uniformPicture(2, 2, {100, 200, 10, 255});
    HazeEffect haze;
    haze.setDistance(0.2f);
    // (c - 0.2) / 0.8
    EXPECT_EQ(pixelAt(haze.filter(input), 0, 0), cv::Vec4b(61, 186, 0, 255));
    haze.setDistance(-0.2f);
    // (c + 0.2) / 1.2
    EXPECT_EQ(pixelAt(haze.filter(input), 1, 1), cv::Vec4b(126, 209, 51, 255));
}

// At distance 1 the divisor 1 - distance is zero. The limit decides per channel: a full 255 stays
// 255 and anything lower, even 254, becomes 0. Alpha is no exception, so the third pixel's 200
// turns into 0.
TEST(HazeEffect, DistanceOneTakesTheLimitInsteadOfDividingByZero) {
    cv::Mat input(1, 3, CV_8UC4);
    input.at<cv::Vec4b>(0, 0) = {255, 254, 0, 255};
    input.at<cv::Vec4b>(0, 1) = {128, 255, 1, 255};
    input.at<cv::Vec4b>(0, 2) = {0, 0, 0, 200};
    HazeEffect haze;
    haze.setDistance(1.0f);
    const cv::Mat out = haze.filter(input);
    EXPECT_EQ(pixelAt(out, 0, 0), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(out, 1, 0), cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(pixelAt(out, 2, 0), cv::Vec4b(0, 0, 0, 0));
    // Just below 1 the formula itself gives the same picture: the limit is continuous there.
    haze.setDistance(0.9999f);
    EXPECT_EQ(maxDifference(haze.filter(input), out), 0);
}

TEST(SepiaEffect, IntensityZeroIsTheInputAndWhiteAtOneBecomesCream) {
    const cv::Mat input = randomPicture(11, 7, 2);
    SepiaEffect sepia;
    sepia.setIntensity(0.0f);
    EXPECT_EQ(maxDifference(sepia.filter(input), input), 0);

    sepia.setIntensity(1.0f);
    EXPECT_EQ(pixelAt(sepia.filter(uniformPicture(1, 1, {255, 255, 255, 255})), 0, 0),
              cv::Vec4b(255, 255, 204, 255));
    // A quarter of the way from white to (1.2, 1.0, 0.8): (1.05, 1.0, 0.95), clamped.
    sepia.setIntensity(0.25f);
    // Blue is 0.95 * 255 = 242.25, stored as 242. Alpha takes no part in the mixing, so 77 comes
    // back as it went in.
    EXPECT_EQ(pixelAt(sepia.filter(uniformPicture(1, 1, {255, 255, 255, 77})), 0, 0),
              cv::Vec4b(255, 255, 242, 77));
}

TEST(SaturationEffect, ZeroGivesLuminanceGreyAndOneKeepsThePicture) {
    const cv::Mat input = randomPicture(13, 5, 3);
    SaturationEffect saturation;
    saturation.setSaturation(1.0f);
    // One unit of slack, since weighted float arithmetic need not land exactly on the input byte.
    EXPECT_LE(maxDifference(saturation.filter(input), input), 1);

    saturation.setSaturation(0.0f);
    const cv::Mat grey = saturation.filter(input);
    for (int y = 0; y < input.rows; ++y) {
        for (int x = 0; x < input.cols; ++x) {
            const cv::Vec4b in = pixelAt(input, x, y);
            const double luminance = 0.2125 * in[0] + 0.7154 * in[1] + 0.0721 * in[2];
            const cv::Vec4b out = pixelAt(grey, x, y);
            // Rounding to a byte moves the value by at most 0.5; the extra 0.01 leaves room for
            // float error.
            EXPECT_NEAR(out[0], luminance, 0.51);
            EXPECT_EQ(out[0], out[1]);
            EXPECT_EQ(out[1], out[2]);
            EXPECT_EQ(out[3], in[3]);
        }
    }
}

TEST(ColorInvertEffect, InvertsColourAndKeepsAlpha) {
    ColorInvertEffect invert;
    EXPECT_EQ(pixelAt(invert.filter(uniformPicture(1, 1, {0, 100, 255, 40})), 0, 0),
              cv::Vec4b(255, 155, 0, 40));
}

// The threshold lies between two bytes: 127 / 255 + 0.5 is just below 1 and gives 0, 128 / 255 +
// 0.5 is just above 1 and gives 255. Alpha is posterized too, so 129 becomes 255 and 127 becomes
// 0.
TEST(PosterizeEffect, OneLevelGivesOnlyZeroAndFullFromHalfUp) {
    cv::Mat input(1, 4, CV_8UC4);
    input.at<cv::Vec4b>(0, 0) = {0, 127, 128, 255};
    input.at<cv::Vec4b>(0, 1) = {1, 126, 254, 129};
    input.at<cv::Vec4b>(0, 2) = {200, 50, 100, 127};
    input.at<cv::Vec4b>(0, 3) = {255, 255, 255, 0};
    PosterizeEffect posterize;
    posterize.setLevels(1);
    const cv::Mat out = posterize.filter(input);
    EXPECT_EQ(pixelAt(out, 0, 0), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(out, 1, 0), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(out, 2, 0), cv::Vec4b(255, 0, 0, 0));
    EXPECT_EQ(pixelAt(out, 3, 0), cv::Vec4b(255, 255, 255, 0));
}

TEST(PosterizeEffect, ValueRoundsHalfAwayFromZeroAndSaturatesAsUnsigned) {
    struct Case {
        float value;
        uint32_t levels;
    };
    const Case cases[] = {{4.5f, 5},
                          {4.4f, 4},
                          {10.0f, 10},
                          {0.4f, 0},
                          {-3.0f, 0},
                          {-0.6f, 0},
                          {1e30f, std::numeric_limits<uint32_t>::max()}};
    // Each value takes two paths, the bare conversion and applyEffectValue, which must agree.
    // Negative values end at 0 instead of wrapping to a huge unsigned count.
    for (const Case& c : cases) {
        EXPECT_EQ(posterizeLevelsForValue(c.value), c.levels) << c.value;
        PosterizeEffect posterize;
        applyEffectValue(posterize, c.value);
        EXPECT_EQ(posterize.levels(), c.levels) << c.value;
    }
}

// A count of 0 is reachable from ordinary values, such as 0.4 above. There levels() still reports
// 0, so the substitution by one level belongs to filtering and not to the stored count.
TEST(PosterizeEffect, ZeroLevelsActAsOneLevelInsteadOfDividingByZero) {
    const cv::Mat input = randomPicture(9, 9, 4);
    PosterizeEffect zero, one;
    zero.setLevels(0);
    one.setLevels(1);
    EXPECT_EQ(maxDifference(zero.filter(input), one.filter(input)), 0);
}

// Levels count steps, not values: five steps of 255 / 5 = 51 give six bytes, both ends included.
// Byte 25 still falls to 0 (25 * 5 / 255 = 0.49), and byte 26 is the first to give 51.
TEST(PosterizeEffect, FiveLevelsGiveFiveValues) {
    cv::Mat ramp(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        ramp.at<cv::Vec4b>(0, i) = cv::Vec4b(i, i, i, 255);
    }
    PosterizeEffect posterize;
    posterize.setLevels(5);
    const cv::Mat out = posterize.filter(ramp);
    std::set<int> values;
    for (int i = 0; i < 256; ++i) {
        values.insert(out.at<cv::Vec4b>(0, i)[0]);
    }
    EXPECT_EQ(values, (std::set<int>{0, 51, 102, 153, 204, 255}));
}

TEST(VignetteEffect, CentreUntouchedCornersDarkenedBySmoothstep) {
    const int side = 101;  // odd, so one pixel sits exactly at the centre
    const cv::Mat input = uniformPicture(side, side, {200, 100, 50, 180});
    VignetteEffect vignette;
    vignette.setVignetteEnd(0.75f);
    const cv::Mat out = vignette.filter(input);
    EXPECT_EQ(pixelAt(out, side / 2, side / 2), cv::Vec4b(200, 100, 50, 180));

    // Distance from the middle to the corner pixel's centre as a fraction of the side: 0.495 on
    // each axis, so d is about 0.700. The start of 0.3 is never set here, so the test relies on it
    // as the default. Then t is about 0.889 and keep about 0.034, which leaves red near 6.8.
    const double d = std::hypot(0.5 - 0.5 / side, 0.5 - 0.5 / side);
    const double t = std::clamp((d - 0.3) / (0.75 - 0.3), 0.0, 1.0);
    const double keep = 1.0 - t * t * (3.0 - 2.0 * t);
    for (const auto& corner : {cv::Point(0, 0), cv::Point(side - 1, side - 1)}) {
        const cv::Vec4b p = pixelAt(out, corner.x, corner.y);
        EXPECT_NEAR(p[0], 200 * keep, 0.6);
        EXPECT_NEAR(p[1], 100 * keep, 0.6);
        EXPECT_NEAR(p[2], 50 * keep, 0.6);
        EXPECT_EQ(p[3], 180);
    }
    // About 0.94 of the colour is taken away at the corners.
    EXPECT_LT(pixelAt(out, 0, 0)[0], 20);
}

TEST(VignetteEffect, EndEqualToStartIsAHardEdge) {
    const cv::Mat input = uniformPicture(100, 100, {255, 255, 255, 255});
    VignetteEffect vignette;
    vignette.setVignetteEnd(0.3f);
    const cv::Mat out = vignette.filter(input);
    EXPECT_EQ(pixelAt(out, 50, 50)[0], 255);  // distance 0.005
    EXPECT_EQ(pixelAt(out, 50, 78)[0], 255);  // distance 0.285
    EXPECT_EQ(pixelAt(out, 50, 82)[0], 0);    // distance 0.325
    EXPECT_EQ(pixelAt(out, 0, 0)[0], 0);
}

// A valid value goes in first, so the check tells keeping the old value apart from resetting it.
TEST(EffectValue, NotFiniteValuesLeaveTheParameterAlone) {
    HazeEffect haze;
    applyEffectValue(haze, 0.1f);
    applyEffectValue(haze, std::numeric_limits<float>::quiet_NaN());
    applyEffectValue(haze, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(haze.distance(), 0.1f);
}

}  // namespace
}  // namespace nembrix

namespace nembrix {
namespace {

TEST(SepiaEffect, HugeIntensitiesStillFollowTheFormula) {
    // Far outside the slider: the result saturates the way the formula says.
    SepiaEffect sepia;
    sepia.setIntensity(1e30f);
    const cv::Mat out = sepia.filter(testing::uniformPicture(1, 1, {100, 100, 100, 255}));
    // R: 1e30 (1.2 x - x) > 0 -> 255; G: (1.0 x - x) = 0 -> about x; B: 1e30 (0.8 x - x) < 0 -> 0.
    EXPECT_EQ(testing::pixelAt(out, 0, 0)[0], 255);
    // Green is not checked: its difference is zero on paper, but 1e30 would blow up any rounding
    // remainder.
    EXPECT_EQ(testing::pixelAt(out, 0, 0)[2], 0);
    EXPECT_EQ(testing::pixelAt(out, 0, 0)[3], 255);
}

}  // namespace
}  // namespace nembrix
