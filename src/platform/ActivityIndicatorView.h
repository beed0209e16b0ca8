/*
 * Declares a spinner view whose owner starts and stops it; the colour can change at any time and
 * causes a redraw.
 */
#pragma once

#include "platform/View.h"

namespace nembrix {

// The spinner: twelve spokes turning once a second while animating.
class ActivityIndicatorView : public View {
  public:
    explicit ActivityIndicatorView(const Rect& frame = {0, 0, 37, 37});
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Read only when stopAnimating runs, so setting it does not show or hide the view.
    void setHidesWhenStopped(bool hides) { hidesWhenStopped_ = hides; }
    void setColor(const Color& c) {
        color_ = c;
        setNeedsDisplay();
    }
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    Color color_ = Color::white();
};

}  // namespace nembrix
