/*
 * Fits overlay content to its root view and lets touches on empty areas through.
 */
#include "capture/OverlayFitting.h"

#include <algorithm>

namespace nembrix {

void fitOverlayContent(View& root, View& content) {
    const Size have = root.bounds().size;
    // The 1.0 prevents enlarging. A 568 by 320 root gives min(1, 1.775, 0.563), so height decides.
    const double scale = std::min(
        {1.0, have.width / kOverlayLayoutSize.width, have.height / kOverlayLayoutSize.height});
    content.setTransform(AffineTransform::scale(scale, scale));
    content.setCenter(root.bounds().center());
}

View* OverlayContent::hitTest(Point p, const Event* event) {
    View* hit = View::hitTest(p, event);
    return hit == this ? nullptr : hit;
}

}  // namespace nembrix
