#pragma once

#include <functional>
#include <string>

#include "platform/BarItems.h"
#include "platform/Button.h"

namespace nembrix {

// The themed buttons of navigation bars and tool bars. The kinds differ only in the look the
// theme gives them.
class ESBarButton : public Button {
  public:
    using Action = std::function<void(Control& sender)>;
    using Button::Button;
    std::string className() const override { return "ESBarButton"; }

    // A container view holding the button, for a bar item's custom view; null and a log line for
    // an unknown class number (0 regular, 1 red, 2 blue, 3 yellow).
    static ViewPtr buttonWithIcon(ImagePtr icon, const std::string& text, double width,
                                  double height, double landscapeHeight, double verticalOffset,
                                  double landscapeVerticalOffset, const void* target,
                                  Action selector, int buttonClass, BarMetrics metrics);
    static ViewPtr buttonWithIcon(ImagePtr icon, double width, double height,
                                  double landscapeHeight, double verticalOffset,
                                  double landscapeVerticalOffset, const void* target,
                                  Action selector, int buttonClass, BarMetrics metrics);
    static ViewPtr buttonWithText(const std::string& text, double width, double height,
                                  double landscapeHeight, double verticalOffset,
                                  double landscapeVerticalOffset, const void* target,
                                  Action selector, int buttonClass, BarMetrics metrics);
    static ViewPtr buttonWithIcon(ImagePtr icon, double width, const void* target, Action selector,
                                  int buttonClass, BarMetrics metrics);
    static ViewPtr buttonWithText(const std::string& text, double width, const void* target,
                                  Action selector, int buttonClass, BarMetrics metrics);
    static ViewPtr toolbarButtonWithIcon(ImagePtr icon, double width, const void* target,
                                         Action selector, int buttonClass, BarMetrics metrics);
    static ViewPtr toolbarButtonWithText(const std::string& text, double width, const void* target,
                                         Action selector, int buttonClass, BarMetrics metrics);
    // The button inside a container made above.
    static std::shared_ptr<ESBarButton> buttonFromView(const View& container);
    // Gives the button inside `container` (if any) a key that presses it; returns the container.
    static const ViewPtr& withKey(const ViewPtr& container, KeyEquivalent key);

    // A disabled button shows its themed background faded, so it reads as disabled whatever its
    // colour (the yellow one keeps black titles in every state).
    static constexpr double kDisabledBackgroundOpacity = 0.45;
    void draw(cairo_t* cr, const Rect& rect) override;
};

#define NEMBRIX_BAR_BUTTON_CLASS(Name)                           \
    class Name : public ESBarButton {                            \
      public:                                                    \
        using ESBarButton::ESBarButton;                          \
        std::string className() const override { return #Name; } \
    };
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonRegularDefault)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonRedDefault)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonBlueDefault)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonYellowDefault)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonRegularLandscapeIPhone)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonRedLandscapeIPhone)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonBlueLandscapeIPhone)
NEMBRIX_BAR_BUTTON_CLASS(ESBarButtonYellowLandscapeIPhone)
#undef NEMBRIX_BAR_BUTTON_CLASS

// Bar items of the four colours; they add nothing to a plain item.
struct ESBarButtonItemDefault : BarButtonItem {};
struct ESBarButtonItemRed : BarButtonItem {};
struct ESBarButtonItemBlue : BarButtonItem {};
struct ESBarButtonItemYellow : BarButtonItem {};

// Height of the screens' own top and bottom bars: 44 points upright, 32 turned.
double barHeightForOrientation(int interfaceOrientation);

// Installs the bar button looks of the theme: backgrounds per class, the landscape classes'
// raised titles and the disabled title colour.
void applyBarButtonTheme();

}  // namespace nembrix
