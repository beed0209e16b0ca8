#pragma once

#include <optional>
#include <string>

namespace nembrix {

// The screen the gallery lays itself out for: its size in points in portrait and its scale
// (pixels per point). Until the platform layer reports the real screen, the setting "screen"
// ("WIDTHxHEIGHT@SCALE", for instance "320x480@2"; environment NEMBRIX_SCREEN) chooses one, and
// without it the gallery uses 320 by 568 points at scale 2.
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
