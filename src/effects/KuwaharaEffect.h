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

    // Where the processor has AVX2 the sums run eight pixels at a time; tests turn that off to
    // check the four-pixel path too.
    static void allowWideVectors(bool allowed);
};

}  // namespace nembrix
