/*
 * Draws the capture screen's button symbols as cairo paths and returns each as an image.
 * captureIcon opens a bitmap and sets the ink once on its context, then draw picks the strokes or
 * fills for the requested symbol, with bolt shared by the flash ones. No drawing state outlives a
 * call, so the pen that draw sets up first holds for a symbol unless its own case changes it.
 */
#include "capture/CaptureIcons.h"

#include <cmath>

#include "platform/BitmapContext.h"

namespace nembrix {

namespace {
constexpr double kSize = 26;

// Fills in the context's current colour. cairo_fill also empties the path, so a caller that
// strokes afterwards does not outline the bolt as well.
void bolt(cairo_t* cr) {
    cairo_move_to(cr, 15, 2);
    cairo_line_to(cr, 6, 15);
    cairo_line_to(cr, 12, 15);
    cairo_line_to(cr, 10, 24);
    cairo_line_to(cr, 20, 10);
    cairo_line_to(cr, 14, 10);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void draw(cairo_t* cr, CaptureIcon icon) {
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (icon) {
        case CaptureIcon::Gallery:
            for (int i = 0; i < 4; ++i) {
                // i % 2 is the column and i / 2 the row: i = 3 starts at (14, 14) and ends at 23,
                // which leaves the same 3 points of margin as on the left.
                cairo_rectangle(cr, 3 + (i % 2) * 11, 3 + (i / 2) * 11, 9, 9);
                cairo_fill(cr);
            }
            break;
        case CaptureIcon::Timer:
            cairo_arc(cr, 13, 14, 10, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, 13, 14);
            cairo_line_to(cr, 13, 8);
            cairo_move_to(cr, 13, 14);
            cairo_line_to(cr, 17.5, 16.5);
            cairo_move_to(cr, 10, 1.5);
            cairo_line_to(cr, 16, 1.5);
            cairo_stroke(cr);
            break;
        case CaptureIcon::Shutter:
            cairo_rectangle(cr, 2, 7, 22, 15);
            cairo_move_to(cr, 8, 7);
            cairo_line_to(cr, 10, 3.5);
            cairo_line_to(cr, 16, 3.5);
            cairo_line_to(cr, 18, 7);
            // Stroking here empties the path; with a point left over, cairo_arc would join it to
            // the circle by a line.
            cairo_stroke(cr);
            cairo_arc(cr, 13, 14.5, 4.5, 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case CaptureIcon::Stop:
            cairo_move_to(cr, 6, 6);
            cairo_line_to(cr, 20, 20);
            cairo_move_to(cr, 20, 6);
            cairo_line_to(cr, 6, 20);
            // cairo reads the width when it strokes, so setting it after the lines still thickens
            // the whole cross.
            cairo_set_line_width(cr, 3.2);
            cairo_stroke(cr);
            break;
        case CaptureIcon::Finish:
        case CaptureIcon::Skip:
            cairo_move_to(cr, 4, 14);
            cairo_line_to(cr, 10, 20);
            cairo_line_to(cr, 22, 6);
            cairo_set_line_width(cr, 3.2);
            cairo_stroke(cr);
            if (icon == CaptureIcon::Skip) {  // a check with a dash: finish without one more
                cairo_move_to(cr, 16, 22);
                cairo_line_to(cr, 24, 22);
                cairo_set_line_width(cr, 2.4);
                cairo_stroke(cr);
            }
            break;
        case CaptureIcon::FlashOn:
            bolt(cr);
            break;
        case CaptureIcon::FlashOff:
            bolt(cr);
            cairo_move_to(cr, 3, 3);
            cairo_line_to(cr, 23, 23);
            cairo_stroke(cr);
            break;
        case CaptureIcon::FlashAuto:
            // The bolt spans x = 6 to 20; shifted it ends at 17, where the letter starts. The
            // shift must be undone first, as the letter's position is unshifted.
            cairo_save(cr);
            cairo_translate(cr, -3, 0);
            bolt(cr);
            cairo_restore(cr);
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 10);
            cairo_move_to(cr, 17, 24);
            cairo_show_text(cr, "A");
            break;
    }
}
}  // namespace

ImagePtr captureIcon(CaptureIcon icon, const Color& colour) {
    BitmapContext context({kSize, kSize}, 2);
    cairo_t* cr = context.cairo();
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
    draw(cr, icon);
    // Drawing still pending in cairo has to reach the pixels before the image is made from them.
    cairo_surface_flush(context.surface());
    return Image::fromSurface(context.surface(), 2);
}

}  // namespace nembrix
