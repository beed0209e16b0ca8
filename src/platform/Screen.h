#pragma once

#include "platform/Geometry.h"

namespace nembrix {

enum class InterfaceIdiom { Phone, Pad };

// The display: its size in points (portrait) and pixels per point.
struct Screen {
    Size size{320, 568};
    double scale = 2;
    InterfaceIdiom idiom = InterfaceIdiom::Phone;

    Rect bounds() const { return {0, 0, size.width, size.height}; }
    static Screen& main();
};

}  // namespace nembrix
