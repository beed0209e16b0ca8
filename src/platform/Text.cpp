/*
 * Lays out, measures and draws text with Pango on cairo. measureText and drawText both build their
 * layout in makeLayout, so a text wraps and ends the same way when measured and when drawn, given
 * the same style and width. Callers measure first to choose a rectangle, then draw in it;
 * prepareFont runs both once on a throwaway surface. Sizes go in and out in points, while Pango
 * counts in units of 1/PANGO_SCALE.
 */
#include "platform/Text.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

// Fontconfig keeps its font cache until the process ends, which the leak checker of sanitized
// builds would report for every program that measures text. This file is linked wherever text is
// used, so the suppression travels with it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace nembrix {

namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Metrics are not hinted so the same text measures the same at every scale.
LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const TextStyle& style, double width) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    PangoContext* context = pango_layout_get_context(layout.get());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // The layout was created before the font options changed, so it has to be told to drop what it
    // worked out from the old context.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "DejaVu Sans");
    pango_font_description_set_weight(font,
                                      style.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is not multiplied by the font map's resolution, so one point is one unit of
    // cairo's user space.
    pango_font_description_set_absolute_size(font, style.font.pointSize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);

    pango_layout_set_text(layout.get(), text.c_str(), -1);
    if (width > 0)
        pango_layout_set_width(layout.get(), int(width * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // A negative height is Pango's way of giving a number of lines for each paragraph instead of a
    // distance. Without word wrap, 0 lines counts as 1. With word wrap, 0 matches neither branch,
    // and the text may take as many lines as it needs.
    if (style.numberOfLines == 1 || !style.wordWrap) {
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout.get(), -std::max(1, style.numberOfLines));
    } else if (style.numberOfLines > 1) {
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout.get(), -style.numberOfLines);
    }
    PangoAlignment align = style.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                           : style.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), align);
    return layout;
}

// Measuring needs a context but no pixels, so one surface of a single pixel serves every call and
// is kept until the process ends.
cairo_t* measuringContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

}  // namespace

Size measureText(const std::string& text, const TextStyle& style, Size limit) {
    if (text.empty())
        return {0, 0};
    // A width of 0, or of a million and more, means no limit. This also keeps the conversion to
    // Pango units within an int: 1e6 * 1024 still fits, 1e9 * 1024 would not.
    double width = limit.width > 0 && limit.width < 1e6 ? limit.width : -1;
    auto layout = makeLayout(measuringContext(), text, style, width);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Rounded up, so that a layout made later at the returned width has room for the whole text
    // and does not wrap early.
    double w = std::ceil(double(logical.width) / PANGO_SCALE);
    double h = std::ceil(double(logical.height) / PANGO_SCALE);
    if (limit.height > 0)
        h = std::min(h, limit.height);
    if (width > 0)
        w = std::min(w, width);
    return {w, h};
}

void drawText(cairo_t* cr, const std::string& text, const TextStyle& style, const Color& color,
              const Rect& rect) {
    if (text.empty() || rect.width() <= 0)
        return;
    auto layout = makeLayout(cr, text, style, rect.width());
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    double h = double(logical.height) / PANGO_SCALE;
    cairo_save(cr);
    // Text 14 high in a rectangle 20 high starts 3 below its top. Taller text sticks out equally
    // above and below, since nothing is clipped here.
    cairo_move_to(cr, rect.x(), rect.y() + (rect.height() - h) / 2);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

void prepareFont(const Font& font, double scale, const std::string& sample) {
    const TextStyle style{font, TextAlignment::Left, 1, false};
    const Size size = measureText(sample, style, {0, 0});
    if (size.width <= 0)
        return;
    // Drawn as a renderer draws: into an image surface of the same kind, at the same scale.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width * scale)),
                                   int(std::ceil(size.height * scale)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawText(cr, sample, style, Color::black(), Rect{0, 0, size.width, size.height});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace nembrix
