#pragma once

#include "platform/Control.h"

namespace nembrix {

// A horizontal slider: dragging the thumb (or touching the track) sets the value, sending
// value-changed on every change.
class Slider : public Control {
  public:
    explicit Slider(const Rect& frame = {});

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    float maximumValue() const { return maximum_; }
    void setMinimumValue(float v) {
        minimum_ = v;
        setValue(value_);
    }
    void setMaximumValue(float v) {
        maximum_ = v;
        setValue(value_);
    }
    void setThumbImage(ImagePtr image) {
        thumb_ = std::move(image);
        setNeedsDisplay();
    }
    void setTrackImages(ImagePtr minimum, ImagePtr maximum) {
        minimumTrack_ = std::move(minimum);
        maximumTrack_ = std::move(maximum);
        setNeedsDisplay();
    }
    // Where the thumb is drawn for the current value.
    Rect thumbRect() const;

    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    Size thumbSize() const;
    void setValueFromX(double x);

    float value_ = 0, minimum_ = 0, maximum_ = 1;
    ImagePtr thumb_, minimumTrack_, maximumTrack_;
};

}  // namespace nembrix
