#include "editor/LiftPictures.h"

#include "effects/ESEffectsQueue.h"
#include "imagesets/ESCapturedImageSet.h"

namespace nembrix {

ShownPicture LiftPictures::make(ESCapturedImageSet& set, Size screenPixels) {
    // The render buffer is read as it is, without the copy getFinalImageFiltered() keeps apart
    // from later renders: the engine never writes a render buffer while someone holds it, and
    // the set's own filtered picture was dropped by the render anyway.
    const cv::Mat& final = set.getFinalImage();
    if (final.empty())
        return {};
    const Picture picture(final, set.capturedOrientation());
    const int slot = next_;
    next_ = 1 - next_;
    const auto& holder = set.effectsQueue();
    std::optional<Picture> filtered =
        holder ? holder->processImage(picture, filtered_[slot]) : picture;
    return ShownPicture::prepare(std::move(filtered), screenPixels, images_[slot]);
}

}  // namespace nembrix
