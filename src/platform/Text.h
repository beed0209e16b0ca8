#pragma once

#include <cairo.h>

#include <string>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace nembrix {

// The system font at a size in points (DejaVu Sans on this platform).
struct Font {
    double pointSize = 17;
    bool bold = false;
    bool operator==(const Font&) const = default;

    static constexpr Font systemFont(double size) { return {size, false}; }
    static constexpr Font boldSystemFont(double size) { return {size, true}; }
};

enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    Font font;
    TextAlignment alignment = TextAlignment::Left;
    int numberOfLines = 1;  // 0: any number
    bool wordWrap = true;   // otherwise lines end where the text runs out of room, with "..."
};

// Size the text takes when laid out within `limit` (points). Measured with Pango.
Size measureText(const std::string& text, const TextStyle& style, Size limit);
// Draws the text in `rect`, centred vertically as labels do.
void drawText(cairo_t* cr, const std::string& text, const TextStyle& style, const Color& color,
              const Rect& rect);

// Loads `font` for the calling thread and draws `sample` in it, measured and at `scale`, so that
// the thread's first text in that font later finds the font loaded and the glyphs drawn: the first
// use of a size otherwise costs a few milliseconds, the first bold face well over ten on a busy
// machine. Pango keeps its fonts per thread, so only the thread that draws the screens gains.
void prepareFont(const Font& font, double scale, const std::string& sample);

}  // namespace nembrix
