#pragma once

#include "effects/ESEffect.h"

namespace nembrix {

// Kuwahara filter of radius 3: of the four 4x4 sample windows that share the pixel as a corner,
// the one with the least colour variance gives the pixel its mean colour. Samples are a fixed
// step apart (1/768 of the width, 1/1024 of the height) whatever the picture's size.
class KuwaharaRadius3Effect final : public ESEffect {
  public:
    const char* storedName() const override { return "KuwaharaRadius3Effect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
};

}  // namespace nembrix
