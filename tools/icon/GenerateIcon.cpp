// Draws the application's icon: a photograph on a blue tile in which the same figure stands
// twice, the second one a step behind. One drawing in a unit square, written as an SVG and as PNGs
// at the sizes desktop icon themes use, in a hicolor tree:
//
//   nembrix-icon OUTPUT_DIR    writes OUTPUT_DIR/hicolor/{SIZE}x{SIZE}/apps/nembrix.png and
//                              OUTPUT_DIR/hicolor/scalable/apps/nembrix.svg

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr double kSvgSide = 256;

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void linearFill(cairo_t* cr, double y0, double y1, double r0, double g0, double b0, double r1,
                double g1, double b1) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(gradient, 0, r0, g0, b0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, r1, g1, b1);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

// A standing figure centred at `x`, its feet at `ground`, `height` tall: head and a body with
// rounded shoulders.
void figure(cairo_t* cr, double x, double ground, double height) {
    const double head = height * 0.15;
    const double shoulders = height * 0.42;
    const double top = ground - height;
    cairo_arc(cr, x, top + head, head, 0, 2 * M_PI);
    cairo_fill(cr);
    const double bodyTop = top + head * 2.25;
    roundedRect(cr, x - shoulders / 2, bodyTop, shoulders, ground - bodyTop, shoulders * 0.45);
    cairo_fill(cr);
}

// The icon in a square of side 1.
void drawIcon(cairo_t* cr) {
    // The tile.
    roundedRect(cr, 0.04, 0.04, 0.92, 0.92, 0.2);
    linearFill(cr, 0.04, 0.96, 0.20, 0.58, 0.86, 0.08, 0.32, 0.58);
    // The photograph: white border, sky and ground.
    roundedRect(cr, 0.15, 0.17, 0.70, 0.66, 0.06);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.97);
    cairo_fill(cr);
    cairo_rectangle(cr, 0.20, 0.22, 0.60, 0.56);
    linearFill(cr, 0.22, 0.62, 0.74, 0.88, 0.98, 0.93, 0.97, 1.0);
    cairo_rectangle(cr, 0.20, 0.62, 0.60, 0.16);
    linearFill(cr, 0.62, 0.78, 0.55, 0.74, 0.42, 0.40, 0.60, 0.32);
    // The same figure twice: the nearer one in front, the other a step back and smaller.
    cairo_set_source_rgb(cr, 0.93, 0.45, 0.20);
    figure(cr, 0.64, 0.665, 0.27);
    figure(cr, 0.37, 0.72, 0.36);
}

bool writePng(const std::filesystem::path& path, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, side, side);
    drawIcon(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool writeSvg(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), kSvgSide, kSvgSide);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kSvgSide, kSvgSide);
    drawIcon(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nembrix-icon OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "hicolor";
    for (const int side : kSizes) {
        const auto folder = root / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
        std::filesystem::create_directories(folder);
        if (!writePng(folder / "nembrix.png", side)) {
            std::fprintf(stderr, "nembrix-icon: can't write %s\n", folder.c_str());
            return 1;
        }
    }
    const auto scalable = root / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    if (!writeSvg(scalable / "nembrix.svg")) {
        std::fprintf(stderr, "nembrix-icon: can't write %s\n", scalable.c_str());
        return 1;
    }
    std::printf("%s\n", root.c_str());
    return 0;
}
