/*
 * Maps a value between a minimum and a maximum onto the thumb's horizontal position, and a touch
 * position back onto a value. Touches go through setValueFromX to setValue, which clamps, stores
 * and asks for a redraw; draw then places the thumb and both tracks from thumbRect. The thumb
 * travels the width less its own width, and both directions of the mapping must use that same
 * distance.
 */
#include "platform/Slider.h"

#include <algorithm>

#include "platform/BitmapContext.h"

namespace nembrix {

Slider::Slider(const Rect& frame) : Control(frame) {}

Size Slider::thumbSize() const {
    return thumb_ ? thumb_->size() : Size{24, 24};
}

void Slider::setValue(float value, bool animated) {
    (void)animated;  // the thumb is drawn from the value; there is nothing to interpolate
    // clamp needs an upper bound that is not below the lower one: with a minimum of 5 and a
    // maximum still at 1, the value becomes 5.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsDisplay();
}

Rect Slider::thumbRect() const {
    Size t = thumbSize();
    Rect b = bounds();
    // In bounds 200 wide with a 24 wide thumb, half the range gives x = 0.5 * 176 = 88. An empty
    // range puts the thumb at the left end.
    double k = maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
    double x = b.x() + k * (b.width() - t.width);
    return {x, b.midY() - t.height / 2, t.width, t.height};
}

void Slider::setValueFromX(double x) {
    Size t = thumbSize();
    double travel = bounds().width() - t.width;
    double k = travel > 0 ? (x - t.width / 2) / travel : 0;
    float before = value_;
    setValue(float(minimum_ + std::clamp(k, 0.0, 1.0) * (maximum_ - minimum_)));
    // Compared after clamping, so a drag that goes on past an end sends nothing more.
    if (value_ != before)
        sendActionsForControlEvents(ControlEventValueChanged);
}

bool Slider::beginTracking(const Touch& touch, const Event&) {
    setValueFromX(touch.locationIn(this).x);
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&) {
    setValueFromX(touch.locationIn(this).x);
    return true;
}

void Slider::draw(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    Rect thumb = thumbRect();
    Rect left{b.x(), b.midY() - 2, thumb.midX() - b.x(), 4};
    Rect right{thumb.midX(), b.midY() - 2, b.maxX() - thumb.midX(), 4};
    if (minimumTrack_)
        minimumTrack_->drawInRect(cr, left);
    else {
        setSourceColor(cr, {0.2, 0.5, 1, 1});
        cairo_rectangle(cr, left.x(), left.y(), left.width(), left.height());
        cairo_fill(cr);
    }
    if (maximumTrack_)
        maximumTrack_->drawInRect(cr, right);
    else {
        setSourceColor(cr, Color::white(0.7));
        cairo_rectangle(cr, right.x(), right.y(), right.width(), right.height());
        cairo_fill(cr);
    }
    if (thumb_)
        thumb_->drawInRect(cr, thumb);
    else {
        cairo_arc(cr, thumb.midX(), thumb.midY(), thumb.width() / 2 - 1, 0, 2 * M_PI);
        setSourceColor(cr, Color::white());
        cairo_fill(cr);
    }
}

}  // namespace nembrix
