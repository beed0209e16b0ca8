#pragma once

#include <opencv2/core.hpp>

#include "editor/ShownPicture.h"

namespace nembrix {

class ESCapturedImageSet;

// The pictures a stroke's lift makes on the set's work queue, kept for the next lift: the final
// picture with the set's effect and its image for the screen. Two of each are used in turn, so
// the pair on the screen is never written while the other is refilled; either is made anew
// only when someone still holds it. A picture-sized buffer made fresh for every lift would cost
// more to fault in than the effect and the conversion themselves. One job at a time.
class LiftPictures {
  public:
    // The set's rendered picture with its effect, made ready for a screen of `screenPixels`;
    // empty when the set has no rendered picture.
    ShownPicture make(ESCapturedImageSet& set, Size screenPixels);

  private:
    cv::Mat filtered_[2];
    ImagePtr images_[2];
    int next_ = 0;
};

}  // namespace nembrix
