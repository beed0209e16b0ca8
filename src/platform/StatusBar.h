#pragma once

#include "platform/View.h"

namespace nembrix {

// How the status bar looks over a screen: `Default` writes dark on a light grey band of its own,
// `LightContent` light straight over the screen, the black styles light on a black band
// (translucent or opaque).
enum class StatusBarStyle { Default, LightContent, BlackTranslucent, BlackOpaque };

inline constexpr double kStatusBarHeight = 20;

// The band across the top of the window that shows the time of day (currentTimeOfDay, so that
// tests and snapshots can fix it), and nothing else. The window draws it above every screen.
class StatusBar : public View {
  public:
    StatusBar() = default;
    StatusBarStyle style() const { return style_; }
    void setStyle(StatusBarStyle style) {
        style_ = style;
        setNeedsDisplay();
    }
    // The colour the time is written in for `style`, and the band under it (clear for none).
    static Color contentColor(StatusBarStyle style);
    static Color bandColor(StatusBarStyle style);
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    StatusBarStyle style_ = StatusBarStyle::Default;
};

}  // namespace nembrix
