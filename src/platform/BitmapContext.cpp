/*
 * Wraps a cairo context as a drawing surface measured in points, with shadows that cairo itself
 * lacks. Colours, line style and shadow are kept in members and handed to cairo when a shape is
 * drawn, while the clip and the transform live in cairo's own state. A shape is drawn twice when a
 * shadow is set: first as an alpha mask that is blurred and tinted, then as itself on top. The
 * free functions for shadow and blur work on a plain cairo context or surface and need no
 * BitmapContext.
 */
#include "platform/BitmapContext.h"

#include <cmath>
#include <functional>

#include "imageio/PngCodec.h"

namespace nembrix {

void setSourceColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

BitmapContext::BitmapContext(Size sizeInPoints, double scale) : size_(sizeInPoints), scale_(scale) {
    // Rounds to whole pixels and keeps at least one, so an empty size still gives a usable
    // surface: 10.4 points at scale 2 become 21 pixels.
    int w = std::max(1, int(std::lround(sizeInPoints.width * scale)));
    int h = std::max(1, int(std::lround(sizeInPoints.height * scale)));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale, scale);
}

// Takes no reference to the context or its target, so the owner must keep both alive for as long
// as this object draws.
BitmapContext::BitmapContext(cairo_t* borrowed, Size sizeInPoints)
    : size_(sizeInPoints),
      scale_(deviceScale(borrowed)),
      surface_(cairo_get_target(borrowed)),
      cr_(borrowed),
      owned_(false) {}

BitmapContext::~BitmapContext() {
    if (!owned_)
        return;
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

double deviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The root of the determinant is unaffected by rotation: scale 2 turned by 90 degrees has xx
    // and yy 0, xy -2 and yx 2, which still gives 2.
    return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

namespace {

// Where `draw` puts ink on `cr`'s target, in device pixels (empty when it draws nothing).
cairo_rectangle_t deviceInkExtents(cairo_t* cr, const std::function<void(cairo_t*)>& draw) {
    // A recording surface without extents is unbounded, so nothing is cut off. Copying the matrix
    // makes the extents come out in the target's device pixels.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* rc = cairo_create(recording);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_set_matrix(rc, &m);
    cairo_set_source_rgba(rc, 0, 0, 0, 1);
    draw(rc);
    cairo_destroy(rc);
    cairo_rectangle_t ink{0, 0, 0, 0};
    cairo_recording_surface_ink_extents(recording, &ink.x, &ink.y, &ink.width, &ink.height);
    cairo_surface_destroy(recording);
    return ink;
}

// Clips `cr` to the device rectangle `r` grown by `margin` pixels on each side.
void clipToDevice(cairo_t* cr, const cairo_rectangle_t& r, double margin) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The rectangle is given in pixels, so the matrix is set aside while it is added. The clip
    // stays in force after the matrix returns, until the caller's cairo_restore.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, std::floor(r.x - margin), std::floor(r.y - margin),
                    std::ceil(r.width + 2 * margin + 1), std::ceil(r.height + 2 * margin + 1));
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
}

}  // namespace

void paintBlurredShadow(cairo_t* cr, const std::function<void(cairo_t*)>& draw, Size offset,
                        double blurPixels, const Color& color) {
    if (color.isClear())
        return;
    cairo_save(cr);
    // The mask is blurred on a scratch surface that holds only the shape and the blur's reach (its
    // three box passes spread it by three radii; beyond them the surface stays empty, so the edge
    // pixels the blur repeats are empty as they would be on a surface the size of the window).
    const cairo_rectangle_t ink = deviceInkExtents(cr, draw);
    if (ink.width <= 0 || ink.height <= 0) {
        cairo_restore(cr);
        return;
    }
    // Clipping comes before the group is pushed because cairo sizes the group's surface by the
    // current clip. A blur of 3 pixels gives a margin of 14, while the blur reaches 9.
    clipToDevice(cr, ink, 4 * std::ceil(blurPixels) + 2);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_surface_t* surface = nullptr;
    // The blur edits pixels in memory, which only an image surface offers; on other surfaces the
    // shadow keeps hard edges.
    if (cairo_pattern_get_surface(mask, &surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
        blurSurface(surface, blurPixels);
    // The mask is already finished, so this moves it as a whole, in user units that follow the
    // context's scale and rotation.
    cairo_translate(cr, offset.width, offset.height);
    setSourceColor(cr, color);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

void BitmapContext::saveState() {
    // cairo's state and the style members are saved as a pair, so the two stacks must grow and
    // shrink together.
    cairo_save(cr_);
    saved_.push_back(
        {fill_, stroke_, shadowColor_, lineWidth_, cap_, join_, shadowOffset_, shadowBlur_});
}

void BitmapContext::restoreState() {
    // A restore without a matching save is ignored; passed on to cairo, it would put the context
    // into an error state that stops further drawing.
    if (saved_.empty())
        return;
    cairo_restore(cr_);
    auto& s = saved_.back();
    fill_ = s.fill, stroke_ = s.stroke, shadowColor_ = s.shadowColor, lineWidth_ = s.lineWidth;
    cap_ = s.cap, join_ = s.join, shadowOffset_ = s.shadowOffset, shadowBlur_ = s.shadowBlur;
    saved_.pop_back();
}

void BitmapContext::translate(double x, double y) {
    cairo_translate(cr_, x, y);
}

void BitmapContext::concat(const AffineTransform& t) {
    // cairo's field order is xx, yx, xy, yy, x0, y0, which matches a, b, c, d, tx, ty.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}

void BitmapContext::setShadow(Size offset, double blur, const Color& color) {
    shadowOffset_ = offset;
    shadowBlur_ = blur;
    shadowColor_ = color;
}

void BitmapContext::applyStroke() {
    cairo_set_line_width(cr_, lineWidth_);
    // Indexed by the enum values, so both tables must keep the order of LineCap and LineJoin.
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                            CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                              CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(cr_, caps[int(cap_)]);
    cairo_set_line_join(cr_, joins[int(join_)]);
}

void BitmapContext::paintShadow(const std::function<void(cairo_t*)>& draw) {
    // Turns the blur from points into a pixel radius: 4 points at scale 2 give 4 * 2 / 2 = 4. The
    // scale is fixed at construction, so later transforms leave the softness as it was.
    paintBlurredShadow(cr_, draw, shadowOffset_, shadowBlur_ * scale_ / 2, shadowColor_);
}

void BitmapContext::fillPath(const Path& path) {
    paintShadow([&](cairo_t* c) {
        path.replay(c);
        cairo_fill(c);
    });
    // Drops any path still pending on the context, which would otherwise be filled along with this
    // one.
    cairo_new_path(cr_);
    path.replay(cr_);
    setSourceColor(cr_, fill_);
    cairo_fill(cr_);
}

void BitmapContext::strokePath(const Path& path) {
    // Has to precede the shadow, whose callback copies the pen from this context; the recording
    // context used for measuring starts with cairo's default pen.
    applyStroke();
    paintShadow([&](cairo_t* c) {
        cairo_set_line_width(c, cairo_get_line_width(cr_));
        cairo_set_line_cap(c, cairo_get_line_cap(cr_));
        cairo_set_line_join(c, cairo_get_line_join(cr_));
        path.replay(c);
        cairo_stroke(c);
    });
    cairo_new_path(cr_);
    path.replay(cr_);
    setSourceColor(cr_, stroke_);
    cairo_stroke(cr_);
}

void BitmapContext::fillRect(const Rect& rect) {
    Path p;
    p.addRect(rect);
    fillPath(p);
}

void BitmapContext::clearRect(const Rect& rect) {
    cairo_save(cr_);
    // Makes the pixels fully transparent, whatever the fill colour. The clip still applies, and
    // the restore brings back the normal operator.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void BitmapContext::clipToPath(const Path& path) {
    cairo_new_path(cr_);
    path.replay(cr_);
    cairo_clip(cr_);
}

void BitmapContext::clipOutside(const Path& path, const Rect& area) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, area.x(), area.y(), area.width(), area.height());
    path.replay(cr_);
    // Under the even-odd rule a point in the area alone is enclosed once and kept, while one also
    // inside the path is enclosed twice and cut out. This relies on the path lying within the
    // area. The rule is then set back, since later fills share it.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void BitmapContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start,
                                       Point end) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (auto& s : stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.location, s.color.red, s.color.green,
                                          s.color.blue, s.color.alpha);
    cairo_set_source(cr_, pattern);
    // Paints everything within the clip, so callers limit the gradient by clipping first. Beyond
    // the start and end points the outermost colours continue.
    cairo_paint(cr_);
    cairo_pattern_destroy(pattern);
}

void BitmapContext::drawImage(const Image& image, const Rect& rect, double alpha) {
    image.drawInRect(cr_, rect, alpha);
}

ImagePtr BitmapContext::makeImage() const {
    cairo_surface_flush(surface_);
    int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    // The pixels are copied so that later drawing here does not change the picture; passing on the
    // scale keeps its size in points.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, surface_, 0, 0);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    return std::make_shared<Image>(copy, scale_);
}

cv::Mat BitmapContext::rgbaPixels() const {
    return surfaceToRgba(surface_);
}

bool BitmapContext::writePng(const std::string& path) const {
    return writePngFile(path, rgbaPixels());
}

void blurSurface(cairo_surface_t* surface, double radius) {
    // A radius below 0.5 rounds to 0 and leaves the surface untouched.
    int r = int(std::lround(radius));
    if (r < 1)
        return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int bpp = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4;
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Results are collected here first, because the running sum still reads original pixels behind
    // the current one. The size fits a row or a column.
    std::vector<int> line(std::max(w, h) * bpp);
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < bpp; ++c) {
                int sum = 0;
                for (int k = -r; k <= r; ++k)
                    sum += *at(i, std::clamp(k, 0, length - 1), c);
                for (int k = 0; k < length; ++k) {
                    line[k * bpp + c] = sum / (2 * r + 1);
                    int add = std::min(k + r + 1, length - 1), sub = std::max(k - r, 0);
                    sum += *at(i, add, c) - *at(i, sub, c);
                }
            }
            for (int k = 0; k < length; ++k)
                for (int c = 0; c < bpp; ++c)
                    *at(i, k, c) = (unsigned char)line[k * bpp + c];
        }
    };
    for (int n = 0; n < 3; ++n) {
        // The callback turns line, position and channel into a byte address, letting the same loop
        // serve rows here and columns next.
        pass(h, w, [&](int y, int x, int c) { return data + y * stride + x * bpp + c; });
        pass(w, h, [&](int x, int y, int c) { return data + y * stride + x * bpp + c; });
    }
    // Tells cairo that the pixels were changed behind its back, the counterpart of the flush
    // above.
    cairo_surface_mark_dirty(surface);
}

}  // namespace nembrix
