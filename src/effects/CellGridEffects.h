#pragma once

#include "effects/ESEffect.h"

// Effects on a grid of square cells laid from the top-left corner. The cell width is a fraction of
// the picture width; below one pixel it is raised to one pixel.
namespace nembrix {

class CellGridEffect : public ESEffect {
  public:
    void setCellWidth(float cellWidth) { cellWidth_ = cellWidth; }
    float cellWidth() const { return cellWidth_; }

  protected:
    explicit CellGridEffect(float cellWidth) : cellWidth_(cellWidth) {}

  private:
    float cellWidth_;
};

// Every pixel takes the colour at the centre of its cell.
class PixellateEffect final : public CellGridEffect {
  public:
    PixellateEffect() : CellGridEffect(0.05f) {}
    const char* storedName() const override { return "PixellateEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
};

// A round dot of the cell-centre colour in every cell, black around it.
class PolkaDotEffect final : public CellGridEffect {
  public:
    PolkaDotEffect() : CellGridEffect(0.05f) {}
    const char* storedName() const override { return "PolkaDotEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;

  private:
    float dotScaling_ = 0.9f;
};

// A black dot on white in every cell, larger where the cell centre is darker.
class HalftoneEffect final : public CellGridEffect {
  public:
    HalftoneEffect() : CellGridEffect(0.01f) {}
    const char* storedName() const override { return "HalftoneEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
};

}  // namespace nembrix
