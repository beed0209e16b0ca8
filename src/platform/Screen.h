#pragma once

#include "common/ScreenDescription.h"
#include "platform/Geometry.h"

namespace nembrix {

enum class InterfaceIdiom { Phone, Pad };

// The display: its size in points (portrait), pixels per point and idiom. Size and scale come from
// the program's one screen description (common/ScreenDescription.h), which the core library's
// thumbnail sizes are computed from too, so the views and the thumbnail files always agree.
struct Screen {
    Size size{ScreenDescription{}.widthPoints, ScreenDescription{}.heightPoints};
    double scale = ScreenDescription{}.scale;
    InterfaceIdiom idiom = InterfaceIdiom::Phone;

    Rect bounds() const { return {0, 0, size.width, size.height}; }
    // Made from ScreenDescription::current() on first use.
    static Screen& main();
};

}  // namespace nembrix
