/*
 * Fills the bar's bounds with the band colour of its style, then writes the current time centred
 * over it. The band has to be painted first, or it would cover the text.
 */
#include "platform/StatusBar.h"

#include "common/Clock.h"
#include "platform/BitmapContext.h"
#include "platform/Text.h"

namespace nembrix {

Color StatusBar::contentColor(StatusBarStyle style) {
    return style == StatusBarStyle::Default ? Color::black() : Color::white();
}

Color StatusBar::bandColor(StatusBarStyle style) {
    switch (style) {
        case StatusBarStyle::Default:
            return Color::white(0.85);
        case StatusBarStyle::BlackTranslucent:
            return Color::black().withAlpha(0.5);
        case StatusBarStyle::BlackOpaque:
            return Color::black();
        // Falls to the clear colour below, so the fill in draw leaves what is under the bar
        // unchanged.
        case StatusBarStyle::LightContent:
            break;
    }
    return Color::clear();
}

void StatusBar::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    setSourceColor(cr, bandColor(style_));
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_fill(cr);
    TextStyle text;
    text.font = Font::boldSystemFont(12);
    text.alignment = TextAlignment::Center;
    drawText(cr, formatTimeOfDay(currentTimeOfDay()), text, contentColor(style_), b);
}

}  // namespace nembrix
