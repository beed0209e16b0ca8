#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/BarItems.h"
#include "platform/Button.h"

namespace nembrix {

// Looks given to whole kinds of buttons at launch (the theme), applied when a button of that
// kind is made.
struct ButtonLook {
    std::map<unsigned, ImagePtr> backgroundImages;  // by control state
    std::map<unsigned, Color> titleColors;
    std::optional<EdgeInsets> titleEdgeInsets;
};

// Looks of bars and segmented controls, each for both bar metrics.
struct BarLooks {
    ImagePtr navigationBarBackground[2];
    ImagePtr toolbarBackground[2];
    ImagePtr segmentedBackground[2];
    ImagePtr segmentedSelectedBackground[2];
    ImagePtr segmentedDivider[2];
    ImagePtr barButtonItemBackground[2];
    ImagePtr barButtonItemPressedBackground[2];
};

class Appearance {
  public:
    BarLooks& barLooks() { return bars_; }
    const BarLooks& barLooks() const { return bars_; }
    static int metricsIndex(BarMetrics m) { return m == BarMetrics::Default ? 0 : 1; }
    static Appearance& shared();
    ButtonLook& buttonLook(const std::string& className) { return looks_[className]; }
    bool hasLook(const std::string& className) const { return looks_.count(className) > 0; }
    void applyTo(Button& button) const;
    void clear() {
        looks_.clear();
        bars_ = {};
    }

  private:
    std::map<std::string, ButtonLook> looks_;
    BarLooks bars_;
};

}  // namespace nembrix
