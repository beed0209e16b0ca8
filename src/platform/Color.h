/*
 * Holds a colour as four plain numbers, with makers for common ones; values are stored as given,
 * without clamping.
 */
#pragma once

namespace nembrix {

// Straight (not premultiplied) red, green, blue, alpha in 0..1.
struct Color {
    // A Color made without values is fully transparent, the same as clear().
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Color&) const = default;

    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color white(double brightness, double alpha = 1) {
        return {brightness, brightness, brightness, alpha};
    }
    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha <= 0; }
};

}  // namespace nembrix
