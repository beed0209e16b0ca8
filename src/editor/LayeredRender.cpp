/*
 * Chooses the render call by appearance count: up to 2 use one mask, 3 or more the layers.
 */
#include "editor/LayeredRender.h"

#include "imagesets/ESCapturedImageSet.h"

namespace nembrix {

void renderUnderFinalMasks(ESCapturedImageSet& set) {
    if (set.appearanceCount() > 2)
        set.renderWithMasks(set.getFinalMaskLayers());
    else
        set.renderWithMask(set.getFinalMask());
}

}  // namespace nembrix
