#pragma once

#include <string>
#include <vector>

#include "platform/View.h"

namespace nembrix {

// The bar sizes looks are given for: the usual one and the lower bars of a phone held sideways.
enum class BarMetrics { Default = 0, LandscapePhone = 1 };

// An entry of a navigation bar or tool bar: a custom view, or space.
struct BarButtonItem {
    enum class Kind { CustomView, FlexibleSpace, FixedSpace };
    Kind kind = Kind::CustomView;
    ViewPtr customView;
    double width = 0;  // fixed space

    static BarButtonItem withCustomView(ViewPtr view) {
        return {Kind::CustomView, std::move(view), 0};
    }
    static BarButtonItem flexibleSpace() { return {Kind::FlexibleSpace, nullptr, 0}; }
    static BarButtonItem fixedSpace(double width) { return {Kind::FixedSpace, nullptr, width}; }
};

struct NavigationItem {
    std::string title;
    // Shown in place of the bar's own title label, for a screen that styles its title itself;
    // the bar's label keeps its look for every other screen.
    ViewPtr titleView;
    std::vector<BarButtonItem> leftItems;
    std::vector<BarButtonItem> rightItems;
    bool hidesBackButton = false;
};

// Lays items out in a row across `bounds`: custom views at their widths, fixed spaces at theirs,
// the rest shared among flexible spaces; every view centred vertically. `margin` is kept at both
// ends.
void layoutBarItems(const std::vector<BarButtonItem>& items, const Rect& bounds, double margin);

}  // namespace nembrix
