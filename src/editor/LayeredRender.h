#pragma once

namespace nembrix {

class ESCapturedImageSet;

// Renders the set's final picture under its own final mask: the mask of a set of two, all mask
// layers of a set of more. Runs on the set's work queue.
void renderUnderFinalMasks(ESCapturedImageSet& set);

}  // namespace nembrix
