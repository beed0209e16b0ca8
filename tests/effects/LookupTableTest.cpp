#include <gtest/gtest.h>

#include "effects/ESEffectsQueue.h"
#include "effects/EffectTestSupport.h"
#include "effects/LookEffects.h"
#include "effects/LookupTable.h"
#include "test_support/Pictures.h"

namespace nembrix {
namespace {

using testing::maxDifference;
using testing::pixelAt;
using testing::randomPicture;

// A table whose tile n is filled with one colour that names the tile: (4 n, 255 - 4 n, 100).
cv::Mat tileNumberTable() {
    cv::Mat table(512, 512, CV_8UC4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int n = (y / 64) * 8 + x / 64;
            table.at<cv::Vec4b>(y, x) = cv::Vec4b(4 * n, 255 - 4 * n, 100, 255);
        }
    }
    return table;
}

TEST(LookupTable, IdentityTableReturnsThePictureUpToRounding) {
    const auto identity = LookupTable::fromPicture(LookupTable::identityPicture());
    ASSERT_TRUE(identity);
    const cv::Mat input = randomPicture(97, 61, 11);
    EXPECT_LE(maxDifference(identity->apply(input), input), 1);

    const cv::Mat card = makeTestCard(64, 48);
    EXPECT_LE(maxDifference(identity->apply(card), card), 1);
}

TEST(LookupTable, BlueSelectsTheTilesAndMixesByItsFraction) {
    const auto table = LookupTable::fromPicture(tileNumberTable());
    ASSERT_TRUE(table);
    // Blue 0: tile 0 for both reads; blue 1: tile 63 for both.
    EXPECT_NEAR(table->lookup(0.3f, 0.7f, 0.0f)[0] * 255, 0.0, 1e-3);
    EXPECT_NEAR(table->lookup(0.3f, 0.7f, 1.0f)[0] * 255, 252.0, 1e-3);
    // Blue 0.5: 31.5, tiles 31 (124) and 32 (128) half and half.
    EXPECT_NEAR(table->lookup(0.9f, 0.1f, 0.5f)[0] * 255, 126.0, 1e-3);
    EXPECT_NEAR(table->lookup(0.9f, 0.1f, 0.5f)[1] * 255, 129.0, 1e-3);
}

TEST(LookupTable, RedAndGreenReadBetweenTheTilesFirstAndLastPixels) {
    cv::Mat picture = LookupTable::identityPicture();
    const auto table = LookupTable::fromPicture(picture);
    // r = 0 and r = 1 land on the first and last pixel of a tile, never on its neighbour.
    EXPECT_NEAR(table->lookup(1.0f, 1.0f, 0.0f)[0], 1.0f, 1e-6);
    EXPECT_NEAR(table->lookup(0.0f, 0.0f, 1.0f)[0], 0.0f, 1e-6);
    EXPECT_NEAR(table->lookup(0.0f, 0.0f, 1.0f)[2], 1.0f, 1e-6);
}

TEST(LookupTable, WholePicturesMatchTheSingleColourLookupWithinALevel) {
    // A committed table (strong curves) and an odd width, so both the two-pixel path and the
    // single last pixel of each row are checked against the plain trilinear reads.
    const auto table = LookupTable::loadResource("lookup_teal.png");
    ASSERT_TRUE(table);
    const cv::Mat input = randomPicture(33, 21, 13);
    const cv::Mat out = table->apply(input);
    for (int y = 0; y < input.rows; ++y) {
        for (int x = 0; x < input.cols; ++x) {
            const cv::Vec4b in = pixelAt(input, x, y);
            const cv::Vec3f expected =
                table->lookup(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f) * 255.0f;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(pixelAt(out, x, y)[c], expected[c], 1.0) << x << "," << y;
            }
        }
    }
}

TEST(LookupTable, AlphaPassesThrough) {
    const auto table = LookupTable::fromPicture(tileNumberTable());
    cv::Mat input = randomPicture(20, 20, 12);
    const cv::Mat out = table->apply(input);
    std::vector<cv::Mat> in, result;
    cv::split(input, in);
    cv::split(out, result);
    EXPECT_EQ(cv::norm(in[3], result[3], cv::NORM_INF), 0);
}

TEST(LookupTable, RefusesTablesOfTheWrongLayout) {
    EXPECT_FALSE(LookupTable::fromPicture(cv::Mat(256, 512, CV_8UC4)));
    EXPECT_FALSE(LookupTable::fromPicture(cv::Mat(512, 512, CV_8UC3)));
    EXPECT_FALSE(LookupTable::loadResource("lookup_that_does_not_exist.png"));
}

TEST(LookEffects, SoftEleganceWithIdentityTablesKeepsAFlatPicture) {
    const auto identity = LookupTable::fromPicture(LookupTable::identityPicture());
    SoftEleganceEffect soft(identity, identity);
    const cv::Mat flat = testing::uniformPicture(30, 20, {90, 160, 30, 255});
    EXPECT_LE(maxDifference(soft.filter(flat), flat), 1);
}

TEST(LookEffects, SoftEleganceMixesFourteenPercentTowardsTheGlow) {
    const auto identity = LookupTable::fromPicture(LookupTable::identityPicture());
    SoftEleganceEffect soft(identity, identity);
    // One white pixel on black: the blur gives it 0.18 * 0.18 of itself, so it keeps
    // 1 - 0.14 (1 - 0.0324) of its brightness; its right neighbour gets 0.14 * 0.15 * 0.18.
    cv::Mat dot = testing::uniformPicture(21, 21, {0, 0, 0, 255});
    dot.at<cv::Vec4b>(10, 10) = cv::Vec4b(255, 255, 255, 255);
    const cv::Mat out = soft.filter(dot);
    EXPECT_NEAR(pixelAt(out, 10, 10)[0], 255 * (1 - 0.14 * (1 - 0.0324)), 1.5);
    EXPECT_NEAR(pixelAt(out, 11, 10)[0], 255 * 0.14 * 0.15 * 0.18, 1.0);
    EXPECT_EQ(pixelAt(out, 0, 0)[0], 0);
}

// The committed tables, through the holder as the application uses them.
TEST(LookEffects, EveryLookChangesAPictureAndIgnoresItsValue) {
    const cv::Mat card = makeTestCard(96, 64);
    const Picture picture(card, ImageOrientationLeft, 2.0);
    for (const EffectType code : {21, 22, 23, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85}) {
        ESEffectsQueue queue;
        queue.setFilterByType(code);
        ASSERT_EQ(queue.getFilterType(), code);
        const Picture first = queue.processImage(picture);
        EXPECT_GT(maxColourDifference(first.pixels(), card), 8) << code;
        EXPECT_EQ(first.imageOrientation(), ImageOrientationLeft);
        EXPECT_EQ(first.scale(), 2.0);
        queue.setFilterValue(0.77f);
        const Picture second = queue.processImage(picture);
        EXPECT_EQ(maxDifference(first.pixels(), second.pixels()), 0) << code;
    }
}

}  // namespace
}  // namespace nembrix
