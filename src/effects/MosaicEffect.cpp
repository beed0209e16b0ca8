/*
 * Covers the picture with small tiles picked by brightness: each pixel finds the corner of its
 * cell, samples the picture there, turns that colour into a tile number and reads the tile at the
 * pixel's own place within the cell. Positions are fractions of width or height, so cells and
 * tiles need not match in pixel size.
 */
#include "effects/MosaicEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectSampling.h"

namespace nembrix {

using effects::glslMod;

MosaicEffect::MosaicEffect(std::shared_ptr<const cv::Mat> tileSet) : tileSet_(std::move(tileSet)) {
    CV_Assert(tileSet_ && !tileSet_->empty() && tileSet_->type() == CV_8UC4);
}

cv::Mat MosaicEffect::filter(const cv::Mat& rgba) const {
    // A cell smaller than one pixel (zero, negative or NaN from a file) would divide by zero; it is
    // raised to one pixel, where every pixel is its own cell.
    const double cellW =
        displayTileWidth_ >= 1.0 / rgba.cols ? double(displayTileWidth_) : 1.0 / rgba.cols;
    const double cellH =
        displayTileHeight_ >= 1.0 / rgba.rows ? double(displayTileHeight_) : 1.0 / rgba.rows;
    const effects::BilinearReader picture(rgba);
    const effects::BilinearReader tiles(*tileSet_);
    const double tilesPerRow = 1.0 / inputTileWidth_;
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const double v = effects::pixelCentre(y, rgba.rows);
            // Subtracting the remainder snaps v to its cell's upper edge: with cells of 0.025,
            // 0.06 becomes 0.05.
            const double cornerV = v - glslMod(v, cellH);
            auto* o = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                const double u = effects::pixelCentre(x, rgba.cols);
                const double cornerU = u - glslMod(u, cellW);
                const cv::Vec4f corner = picture.read(cornerU, cornerV);
                // Clamped so that rounding cannot push white a hair below 0 (tile -1).
                const double darkness = std::clamp(
                    1.0 - (0.299 * corner[0] + 0.587 * corner[1] + 0.114 * corner[2]), 0.0, 1.0);
                // A brightness of 0.4 gives darkness 0.6 and index floor(38.4) = 38, which is
                // column 6 of row 4.
                const double index = std::floor(darkness * numberOfTiles_);
                const double column = glslMod(index, tilesPerRow);
                const double row = std::floor(index / tilesPerRow);
                // The tile's left edge plus the place inside it: column 6 and 0.4 of a cell give
                // 0.75 + 0.05 = 0.8.
                const double tileU =
                    column * inputTileWidth_ + (u - cornerU) / cellW * inputTileWidth_;
                const double tileV =
                    row * inputTileHeight_ + (v - cornerV) / cellH * inputTileHeight_;
                cv::Vec4f colour = tiles.read(tileU, tileV);
                if (colorOn_) {
                    // Tints the tile with the corner colour, alpha included; without it the tile
                    // keeps its own colours.
                    colour = colour.mul(corner);
                }
                o[x] = effects::toPixel(colour);
            }
        }
    });
    return out;
}

}  // namespace nembrix
