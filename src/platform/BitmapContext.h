#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Image.h"
#include "platform/Path.h"

namespace nembrix {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct GradientStop {
    double location;
    Color color;
};

// An offscreen drawing surface: RGBA, premultiplied, in points (one point is `scale` pixels),
// y growing downwards. Shapes are filled and stroked with the current colours, line width, caps,
// joins, clip and shadow.
class BitmapContext {
  public:
    BitmapContext(Size sizeInPoints, double scale = 1);
    // Draws through a context someone else owns (a view's drawing), in its current user space.
    BitmapContext(cairo_t* borrowed, Size sizeInPoints);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    double scale() const { return scale_; }
    Size size() const { return size_; }

    void saveState();
    void restoreState();
    void translate(double x, double y);
    void concat(const AffineTransform& t);

    void setFillColor(const Color& c) { fill_ = c; }
    void setStrokeColor(const Color& c) { stroke_ = c; }
    void setLineWidth(double w) { lineWidth_ = w; }
    void setLineCap(LineCap cap) { cap_ = cap; }
    void setLineJoin(LineJoin join) { join_ = join; }
    // Blur is the shadow's softness in points; a clear colour turns shadows off.
    void setShadow(Size offset, double blur, const Color& color);
    void clearShadow() { shadowColor_ = Color::clear(); }

    void fillPath(const Path& path);
    void strokePath(const Path& path);
    void fillRect(const Rect& rect);
    void clearRect(const Rect& rect);
    // Intersects the clip with the inside of `path`.
    void clipToPath(const Path& path);
    // Intersects the clip with the part of `area` outside `path`.
    void clipOutside(const Path& path, const Rect& area);
    void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end);
    void drawImage(const Image& image, const Rect& rect, double alpha = 1);

    // A picture of the current pixels.
    ImagePtr makeImage() const;
    // Straight-alpha red, green, blue, alpha pixels.
    cv::Mat rgbaPixels() const;
    bool writePng(const std::string& path) const;

  private:
    struct SavedStyle {
        Color fill, stroke, shadowColor;
        double lineWidth;
        LineCap cap;
        LineJoin join;
        Size shadowOffset;
        double shadowBlur;
    };
    void applyStroke();
    // Paints the blurred shadow of what `draw` covers, before the shape itself.
    void paintShadow(const std::function<void(cairo_t*)>& draw);

    Size size_;
    double scale_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    bool owned_ = true;
    Color fill_ = Color::black(), stroke_ = Color::black(), shadowColor_ = Color::clear();
    double lineWidth_ = 1;
    LineCap cap_ = LineCap::Butt;
    LineJoin join_ = LineJoin::Miter;
    Size shadowOffset_;
    double shadowBlur_ = 0;
    std::vector<SavedStyle> saved_;
};

// Paints the blurred shadow of what `draw` covers (drawn in `cr`'s user space) in `color`, moved
// by `offset` user units; `blur` is in pixels.
void paintBlurredShadow(cairo_t* cr, const std::function<void(cairo_t*)>& draw, Size offset,
                        double blurPixels, const Color& color);
// Pixels per user unit of `cr`.
double deviceScale(cairo_t* cr);

// Blurs an A8 or ARGB32 surface in place (three box passes, close to a Gaussian of `radius`
// pixels).
void blurSurface(cairo_surface_t* surface, double radius);
void setSourceColor(cairo_t* cr, const Color& c);

}  // namespace nembrix
