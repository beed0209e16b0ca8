#pragma once

#include "effects/ESEffect.h"

// Effects driven by the 3x3 gradient (g1 vertical, g2 horizontal) at one-pixel steps.
namespace nembrix {

// Grey drawing: 1 - gradient length of the luminance, times the edge strength.
class SketchEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "SketchEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;

  private:
    float edgeStrength_ = 1.0f;
};

// Posterised colour with black lines where the red channel's gradient is strong.
class ToonEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "ToonEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;

  private:
    float threshold_ = 0.2f;
    float quantizationLevels_ = 10.0f;
};

}  // namespace nembrix
