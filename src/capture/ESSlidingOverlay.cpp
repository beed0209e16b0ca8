/*
 * Slides a panel in and out together with the black shadow view it creates and keeps behind it.
 * The owner adds the panel to a parent before calling show, which then places the shadow and sizes
 * both to that parent.
 */
#include "capture/ESSlidingOverlay.h"

namespace nembrix {

ESSlidingOverlay::ESSlidingOverlay(ViewPtr overlay) : overlay_(std::move(overlay)) {
    shadowView_ = View::create<View>();
    shadowView_->setBackgroundColor(Color::black());
    shadowView_->setHidden(true);
}

ESSlidingOverlay::~ESSlidingOverlay() {
    // Only the shadow is removed here; taking the panel out of its parent is left to the owner.
    shadowView_->removeFromSuperview();
}

void ESSlidingOverlay::show(bool animated, std::function<void()> completion) {
    View* parent = overlay_->superview();
    // Without a parent there is nothing to fill, so show ends here and `completion` does not run.
    if (!parent)
        return;
    if (shadowView_->superview() != parent)
        parent->insertSubviewBelow(shadowView_, overlay_.get());
    const Rect full = parent->bounds();
    overlay_->setHidden(false);
    overlay_->setFrame(full);
    // Shown over the whole screen also after the window turns.
    overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    shadowView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    LayerStyle& layer = overlay_->layer();
    layer.borderWidth = 6;
    layer.borderColor = Color::clear();
    layer.shadowColor = Color::white();
    layer.shadowOpacity = 0.4;
    layer.shadowOffset = {0, 0};
    layer.shadowRadius = 8;
    layer.shouldRasterize = true;
    layer.rasterizationScale = 2;
    overlay_->setClipsToBounds(true);
    shadowView_->setHidden(false);
    shadowView_->setFrame(full);
    shadowView_->setAlpha(0);
    overlay_->setAlpha(0);
    if (!animated) {
        shadowView_->setAlpha(0.9);
        overlay_->setAlpha(1);
        if (completion)
            completion();
        return;
    }
    // The resting centre is noted before the panel moves up. In a parent 568 high it goes from y
    // 284 to -284, and the animation brings it back.
    const Point place = overlay_->center();
    overlay_->setCenter({place.x, place.y - full.height()});
    animate(
        0.3,
        [&] {
            overlay_->setCenter(place);
            shadowView_->setAlpha(0.9);
            overlay_->setAlpha(1);
        },
        [completion](bool) {
            if (completion)
                completion();
        });
}

void ESSlidingOverlay::hide(bool animated, std::function<void()> completion,
                            std::function<void()> animatedEnd) {
    if (!animated) {
        overlay_->setHidden(true);
        shadowView_->setHidden(true);
        if (completion)
            completion();
        return;
    }
    const Point place = overlay_->center();
    const double height = overlay_->bounds().height();
    // The end callback keeps both views alive through these copies, even if this object is
    // destroyed during the animation.
    ViewPtr overlay = overlay_, shadow = shadowView_;
    animate(
        0.3,
        [&] {
            overlay->setCenter({place.x, place.y - height});
            overlay->setAlpha(0);
            shadow->setAlpha(0);
        },
        [overlay, shadow, place, completion, animatedEnd](bool) {
            overlay->setHidden(true);
            shadow->setHidden(true);
            // Position and opacity are restored once the views are hidden, so the jump back is not
            // seen.
            overlay->setCenter(place);
            overlay->setAlpha(1);
            shadow->setAlpha(1);
            if (completion)
                completion();
            if (animatedEnd)
                animatedEnd();
        });
}

}  // namespace nembrix
