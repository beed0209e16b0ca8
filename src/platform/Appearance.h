#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Button.h"

namespace nembrix {

// Looks given to whole kinds of buttons at launch (the theme), applied when a button of that
// kind is made.
struct ButtonLook {
    std::map<unsigned, ImagePtr> backgroundImages;  // by control state
    std::map<unsigned, Color> titleColors;
    std::optional<EdgeInsets> titleEdgeInsets;
};

class Appearance {
  public:
    static Appearance& shared();
    ButtonLook& buttonLook(const std::string& className) { return looks_[className]; }
    bool hasLook(const std::string& className) const { return looks_.count(className) > 0; }
    void applyTo(Button& button) const;
    void clear() { looks_.clear(); }

  private:
    std::map<std::string, ButtonLook> looks_;
};

}  // namespace nembrix
