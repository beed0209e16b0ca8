#pragma once

#include <optional>
#include <string>

namespace nembrix {

// The phone screen the program lays itself out for: its size in points in portrait and its scale
// (pixels per point). The one description of the whole program: the platform layer's Screen
// starts from it and the thumbnail files are sized by it. The setting "screen"
// ("WIDTHxHEIGHT@SCALE", for instance "320x480@2"; environment NEMBRIX_SCREEN) chooses one;
// without it the screen is 320 by 568 points at scale 2.
struct ScreenDescription {
    double widthPoints = 320;
    double heightPoints = 568;
    double scale = 2;

    // The screen from the settings, or the default one. A setting that does not parse is logged
    // and ignored.
    static ScreenDescription current();

    // "320x480@2" -> 320, 480, 2. nullopt unless all three are positive finite numbers and the
    // screen is large enough to hold a grid picture.
    static std::optional<ScreenDescription> parse(const std::string& text);
};

}  // namespace nembrix
