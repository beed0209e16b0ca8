#pragma once

#include <memory>

#include "effects/ESEffect.h"

namespace nembrix {

// Replaces each display cell by a tile of the tile set chosen by the darkness of the colour at the
// cell's top-left corner (tile 0 for the lightest, 63 for the darkest).
class MosaicEffect final : public ESEffect {
  public:
    // `tileSet`: red-green-blue-alpha, 8 by 8 tiles.
    explicit MosaicEffect(std::shared_ptr<const cv::Mat> tileSet);

    const char* storedName() const override { return "MosaicEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;

    // Cell size as fractions of the picture's width and height.
    void setDisplayTileSize(float width, float height) {
        displayTileWidth_ = width;
        displayTileHeight_ = height;
    }
    void setColorOn(bool on) { colorOn_ = on; }

  private:
    std::shared_ptr<const cv::Mat> tileSet_;
    float displayTileWidth_ = 0.025f;
    float displayTileHeight_ = 0.025f;
    float inputTileWidth_ = 0.125f;
    float inputTileHeight_ = 0.125f;
    int numberOfTiles_ = 64;
    bool colorOn_ = true;
};

}  // namespace nembrix
