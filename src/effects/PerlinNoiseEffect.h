#pragma once

#include "effects/ESEffect.h"

namespace nembrix {

// Classic two-dimensional gradient noise of the texture coordinate times the scale, shown as a
// blend from the start colour (noise -1) to the finish colour (noise +1). Ignores the input.
class PerlinNoiseEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "PerlinNoiseEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
    void setScale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }

    // 2.3 times the noise at (x, y); about -1..1.
    static double noise(double x, double y);

  private:
    float scale_ = 8.0f;
    cv::Vec4f colorStart_{0.0f, 0.0f, 0.0f, 1.0f};
    cv::Vec4f colorFinish_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace nembrix
