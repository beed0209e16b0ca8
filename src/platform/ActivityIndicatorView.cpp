/*
 * Draws a still wheel of spokes and leaves the turning to a repeating rotation of the view, so
 * draw() holds no animation state. The view starts hidden and ignores touches.
 */
#include "platform/ActivityIndicatorView.h"

#include <cmath>

#include "platform/BitmapContext.h"

namespace nembrix {

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame) : View(frame) {
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::startAnimating() {
    // A second start would otherwise add another rotation on top of the running one.
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    addRepeatingRotation(1.0);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    removeAllAnimations();
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::draw(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, r * 0.16);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        // Opacity climbs from a quarter at spoke 0 to the full colour at spoke 11, which gives the
        // wheel its tail.
        setSourceColor(cr, color_.withAlpha(color_.alpha * (0.25 + 0.75 * i / 11.0)));
        cairo_move_to(cr, b.midX() + std::cos(a) * r * 0.45, b.midY() + std::sin(a) * r * 0.45);
        cairo_line_to(cr, b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9);
        cairo_stroke(cr);
    }
}

}  // namespace nembrix
