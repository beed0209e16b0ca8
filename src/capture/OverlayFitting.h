#pragma once

#include "platform/View.h"

namespace nembrix {

// The capture screen's overlays are laid out for a portrait phone screen. On a screen of another
// shape (a desk camera's capture screen turns to landscape) that layout is shown whole, scaled
// down to fit and centred.
inline constexpr Size kOverlayLayoutSize{320, 568};

// Scales `content` (laid out at kOverlayLayoutSize) to fit `root`'s bounds, centred in them.
void fitOverlayContent(View& root, View& content);

// Holds an overlay's views; a touch that meets none of them goes to the overlay's own view.
class OverlayContent : public View {
  public:
    using View::View;
    View* hitTest(Point p, const Event* event) override;
};

}  // namespace nembrix
