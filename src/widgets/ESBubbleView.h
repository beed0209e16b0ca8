#pragma once

#include <cstdint>
#include <functional>

#include "platform/Path.h"
#include "platform/View.h"

namespace nembrix {

// A callout: a rounded dark box with a light rim and an optional arrow on one edge. It fades in
// and out, cross-fades to new content, can hide itself after a time-out and when touched.
class ESBubbleView : public View {
  public:
    static constexpr double cornerRadius = 10;
    static constexpr double calloutSize = 10;
    static constexpr double borderInset = 4;

    explicit ESBubbleView(const Rect& frame = {});
    ~ESBubbleView() override;

    // Edge of the arrow: 0 none, 1 left, 2 right, 3 top, 4 bottom.
    int32_t calloutOrientation() const { return calloutOrientation_; }
    void setCalloutOrientation(int32_t orientation);
    // Place of the arrow along its edge, 0 to 1.
    float calloutPosition() const { return calloutPosition_; }
    void setCalloutPosition(float position);
    bool touchToHide() const { return touchToHide_; }
    void setTouchToHide(bool on);
    double autoHideTimeout() const { return autoHideTimeout_; }
    void setAutoHideTimeout(double seconds);
    const Color& gradientColor() const { return gradientColor_; }
    void setGradientColor(const Color& color);

    void showBubbleAnimated(bool animated);
    void hideBubbleAnimated(bool animated);
    void doHide() { hideBubbleAnimated(true); }
    // Changes the content by running `action`: at once when hidden (then shown when forced), else
    // after `delay` inside a fade out and in.
    void updateBubble(std::function<void()> action, double delay, bool forceShow);

    // The outline: rounded corners, and an arrow on each edge whose position is not negative.
    static Path newPathForRect(const Rect& rect, double cornerRadius, double calloutSize,
                               double topCalloutPosition, double leftCalloutPosition,
                               double rightCalloutPosition, double bottomCalloutPosition);
    Path createPathForRect(const Rect& rect) const;

    void draw(cairo_t* cr, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

  private:
    void cancelSelfHiding();
    void scheduleSelfHiding(double seconds);

    int32_t calloutOrientation_ = 0;
    float calloutPosition_ = 0;
    bool touchToHide_ = false;
    double autoHideTimeout_ = 0;
    Color gradientColor_ = Color::white();
    // Counts shows, so that a fade-out that a later show overtook does not hide the bubble.
    unsigned showGeneration_ = 0;
};

}  // namespace nembrix
