#include <gtest/gtest.h>

#include <cmath>

#include "common/Resources.h"
#include "effects/EffectFactory.h"
#include "effects/EffectTestSupport.h"
#include "effects/MosaicEffect.h"
#include "effects/PerlinNoiseEffect.h"
#include "imageio/PngCodec.h"

namespace nembrix {
namespace {

using testing::maxDifference;
using testing::pixelAt;
using testing::uniformPicture;

TEST(PerlinNoiseEffect, NoiseIsZeroOnTheLatticeAndStaysInRange) {
    for (const double x : {0.0, 1.0, 5.0, 288.0, 289.0, -3.0}) {
        EXPECT_NEAR(PerlinNoiseEffect::noise(x, 2.0), 0.0, 1e-12) << x;
    }
    double low = 0, high = 0;
    for (int i = 0; i < 4000; ++i) {
        const double n = PerlinNoiseEffect::noise(i * 0.137, i * 0.071 + 0.3);
        low = std::min(low, n);
        high = std::max(high, n);
    }
    EXPECT_LT(low, -0.5);
    EXPECT_GT(high, 0.5);
    EXPECT_GE(low, -1.7);
    EXPECT_LE(high, 1.7);
    // The hash repeats every 289 cells.
    EXPECT_NEAR(PerlinNoiseEffect::noise(0.3, 0.6), PerlinNoiseEffect::noise(289.3, 0.6), 1e-9);
    EXPECT_NE(PerlinNoiseEffect::noise(0.3, 0.6), PerlinNoiseEffect::noise(1.3, 0.6));
}

TEST(PerlinNoiseEffect, IgnoresTheInputAndBlendsBlackToWhite) {
    PerlinNoiseEffect noise;
    noise.setScale(5.0f);
    const cv::Mat a = noise.filter(uniformPicture(64, 48, {0, 0, 0, 0}));
    const cv::Mat b = noise.filter(uniformPicture(64, 48, {255, 30, 60, 255}));
    EXPECT_EQ(maxDifference(a, b), 0);
    for (int y = 0; y < a.rows; y += 7) {
        for (int x = 0; x < a.cols; x += 5) {
            const cv::Vec4b p = pixelAt(a, x, y);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            EXPECT_EQ(p[3], 255);
            const double u = (x + 0.5) / 64 * 5, v = (y + 0.5) / 48 * 5;
            const double expected =
                std::clamp((PerlinNoiseEffect::noise(u, v) + 1.0) / 2.0, 0.0, 1.0) * 255;
            EXPECT_NEAR(p[0], expected, 0.51);
        }
    }
    // Scale 0 reads the noise at the origin everywhere: mid-grey.
    noise.setScale(0.0f);
    EXPECT_EQ(pixelAt(noise.filter(a), 10, 10), cv::Vec4b(128, 128, 128, 255));
}

class MosaicEffectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto tiles = readPngFile(resourcePath("squares.png"));
        ASSERT_TRUE(tiles);
        tileSet_ = tiles->CVMat();
        auto effect = createEffectByName("MosaicEffect");
        ASSERT_TRUE(effect);
        mosaic_.reset(static_cast<MosaicEffect*>(effect.release()));
    }

    // The tile set's pixel at a position inside a tile (tile pixel size = set size / 8).
    cv::Vec4b tilePixel(int tile, int x, int y) const {
        const int side = tileSet_.cols / 8;
        return tileSet_.at<cv::Vec4b>(std::min(tile / 8 * side + y, tileSet_.rows - 1),
                                      tile % 8 * side + x);
    }

    cv::Mat tileSet_;
    std::unique_ptr<MosaicEffect> mosaic_;
};

TEST_F(MosaicEffectTest, TileSetRunsFromLightToDark) {
    const auto brightness = [&](int tile) {
        const int side = tileSet_.cols / 8;
        const cv::Mat region = tileSet_(cv::Rect(tile % 8 * side, tile / 8 * side, side, side));
        const cv::Scalar mean = cv::mean(region);
        return mean[0] + mean[1] + mean[2];
    };
    for (int tile = 1; tile < 64; ++tile) {
        EXPECT_LT(brightness(tile), brightness(tile - 1)) << tile;
    }
}

TEST_F(MosaicEffectTest, WhiteCellsShowTileZeroAndBlackCellsTheClampedBottomEdge) {
    // A 512-pixel picture with cells of 1/8: each cell is 64 pixels, as large as a tile of the
    // 512-pixel tile set, so cell pixels map one to one onto tile pixels.
    ASSERT_EQ(tileSet_.cols, 512);
    mosaic_->setDisplayTileSize(0.125f, 0.125f);
    const cv::Mat white = mosaic_->filter(uniformPicture(512, 512, {255, 255, 255, 255}));
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(31, 40), cv::Point(63, 63)}) {
        EXPECT_EQ(pixelAt(white, p.x + 64, p.y + 128), tilePixel(0, p.x, p.y)) << p;
    }
    // Black: l = 1, index 64, row 8, below the tile set; reads clamp to its last row.
    const cv::Mat black = mosaic_->filter(uniformPicture(512, 512, {0, 0, 0, 255}));
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(31, 40), cv::Point(63, 63)}) {
        EXPECT_EQ(pixelAt(black, p.x, p.y), tilePixel(0, p.x, 511)) << p;
    }
}

TEST_F(MosaicEffectTest, MidGreyPicksTheTileByItsDarkness) {
    ASSERT_EQ(tileSet_.cols, 512);
    mosaic_->setDisplayTileSize(0.125f, 0.125f);
    // 100/255 gives l = 0.6078, index floor(38.9) = 38.
    const cv::Mat out = mosaic_->filter(uniformPicture(512, 512, {100, 100, 100, 255}));
    // Away from the picture's top-left cell the corner read is exact.
    EXPECT_EQ(pixelAt(out, 64 + 32, 64 + 32), tilePixel(38, 32, 32));
    EXPECT_EQ(pixelAt(out, 64 + 5, 64 + 60), tilePixel(38, 5, 60));
}

TEST_F(MosaicEffectTest, ZeroOrNegativeTileSizeFallsBackToOnePixelCells) {
    const cv::Mat input = uniformPicture(16, 8, {255, 255, 255, 255});
    for (const float size : {0.0f, -1.0f}) {
        mosaic_->setDisplayTileSize(size, size);
        const cv::Mat out = mosaic_->filter(input);
        // One-pixel cells read the tile at its centre.
        EXPECT_EQ(pixelAt(out, 3, 3), tilePixel(0, 32, 32)) << size;
    }
}

}  // namespace
}  // namespace nembrix
