#pragma once

#include <memory>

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

// An overlay's own view holding its content (laid out at kOverlayLayoutSize), fitted to the
// view's bounds at every layout. `Base` is View, or Control for an overlay that a touch anywhere
// on it answers.
template <class Base>
class FittingOverlay : public Base {
  public:
    using Base::Base;

    // A view of kOverlayLayoutSize with an empty content view of the same size inside.
    static std::shared_ptr<FittingOverlay> make() {
        auto root = View::create<FittingOverlay>(Rect{{0, 0}, kOverlayLayoutSize});
        root->content_ = View::create<OverlayContent>(Rect{{0, 0}, kOverlayLayoutSize});
        root->addSubview(root->content_);
        return root;
    }

    const std::shared_ptr<OverlayContent>& content() const { return content_; }

    void layoutSubviews() override {
        if (content_)
            fitOverlayContent(*this, *content_);
    }

  private:
    std::shared_ptr<OverlayContent> content_;
};

}  // namespace nembrix
