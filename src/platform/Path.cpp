/*
 * Records an outline as moves, lines, cubic curves and closes, and plays it back into a Cairo
 * context. Arcs and rounded corners are reduced to these elements on entry, so transformed() has
 * to map nothing but points. current_ and start_ follow the pen as elements are added;
 * addArcToPoint() takes current_ as the start of its first edge. boundingBox() and contains()
 * replay into one shared scratch context and let Cairo do the geometry.
 */
#include "platform/Path.h"

#include <cmath>

namespace nembrix {

void Path::moveTo(Point p) {
    ops_.push_back({Op::Move, {p}});
    current_ = start_ = p;
}

void Path::lineTo(Point p) {
    // With no current point a line acts as a move, as it does in Cairo.
    if (ops_.empty())
        return moveTo(p);
    ops_.push_back({Op::Line, {p}});
    current_ = p;
}

void Path::curveTo(Point c1, Point c2, Point end) {
    // Cairo likewise starts a curve without a current point at its first control point.
    if (ops_.empty())
        moveTo(c1);
    ops_.push_back({Op::Curve, {c1, c2, end}});
    current_ = end;
}

void Path::close() {
    if (ops_.empty())
        return;
    ops_.push_back({Op::Close, {}});
    // Cairo also returns to the subpath's start after a close, so a following line begins there.
    current_ = start_;
}

// Arcs are stored as cubic curves so that a transformed path stays exact enough.
void Path::arcSegments(Point c, double r, double a0, double a1, bool ccw) {
    double sweep = a1 - a0;
    // Whole turns are added until the sweep has the sign of the wanted direction: clockwise from
    // 3π/2 to 0 gives -3π/2, then π/2. A sweep that already has that sign is kept.
    if (!ccw) {
        while (sweep < 0)
            sweep += 2 * M_PI;
    } else {
        while (sweep > 0)
            sweep -= 2 * M_PI;
    }
    Point first{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    if (ops_.empty())
        moveTo(first);
    else
        lineTo(first);
    // One curve per quarter turn at most. The 1e-9 keeps rounding from adding a piece, so a half
    // turn gives 2, not 3; a zero sweep still gives 1.
    int n = std::max(1, int(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
    double step = sweep / n;
    // Distance of the control points along the tangents, as a fraction of the radius: about 0.5523
    // for a quarter turn. It takes the sign of step, which turns the tangents round for
    // counter-clockwise arcs.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        double t0 = a0 + i * step, t1 = t0 + step;
        Point p0{c.x + r * std::cos(t0), c.y + r * std::sin(t0)};
        Point p1{c.x + r * std::cos(t1), c.y + r * std::sin(t1)};
        curveTo({p0.x - k * r * std::sin(t0), p0.y + k * r * std::cos(t0)},
                {p1.x + k * r * std::sin(t1), p1.y - k * r * std::cos(t1)}, p1);
    }
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle,
                  bool counterClockwise) {
    arcSegments(center, radius, startAngle, endAngle, counterClockwise);
}

void Path::addArcToPoint(Point corner, Point end, double radius) {
    Point p0 = current_;
    double ux = p0.x - corner.x, uy = p0.y - corner.y;
    double vx = end.x - corner.x, vy = end.y - corner.y;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu < 1e-9 || lv < 1e-9 || radius <= 0)
        return lineTo(corner);
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    double cosTheta = ux * vx + uy * vy;
    // Rounding can push the cosine just past ±1, where acos gives NaN.
    double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0));
    // Edges that fold back or run straight on have no corner to round, and the divisions below
    // would be by zero or nearly so.
    if (theta < 1e-9 || std::abs(theta - M_PI) < 1e-9)
        return lineTo(corner);
    // dist runs from the corner to both tangent points, cd along the bisector to the centre. A
    // right angle with radius 10 gives 10 and about 14.14.
    double dist = radius / std::tan(theta / 2);
    Point t0{corner.x + ux * dist, corner.y + uy * dist};
    Point t1{corner.x + vx * dist, corner.y + vy * dist};
    double bx = ux + vx, by = uy + vy, lb = std::hypot(bx, by);
    double cd = radius / std::sin(theta / 2);
    Point c{corner.x + bx / lb * cd, corner.y + by / lb * cd};
    double a0 = std::atan2(t0.y - c.y, t0.x - c.x), a1 = std::atan2(t1.y - c.y, t1.x - c.x);
    // At a rectangle's top right corner, u is (-1, 0) and v is (0, 1), so cross is -1 and the arc
    // runs clockwise from -π/2 to 0.
    double cross = ux * vy - uy * vx;  // the turn direction decides the sweep
    lineTo(t0);
    arcSegments(c, radius, a0, a1, cross > 0);
}

void Path::addRect(const Rect& r) {
    moveTo(r.origin);
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& r, double radius) {
    // Keeps neighbouring corners from overlapping: a 100 by 40 rectangle asked for radius 30 gets
    // 20.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0)
        return addRect(r);
    // Starts past the top left corner, so that corner, rounded last, ends back at this point.
    moveTo({r.minX() + radius, r.minY()});
    addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, radius);
    addArcToPoint({r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, radius);
    addArcToPoint({r.minX(), r.maxY()}, {r.minX(), r.minY()}, radius);
    addArcToPoint({r.minX(), r.minY()}, {r.maxX(), r.minY()}, radius);
    close();
}

Path Path::transformed(const AffineTransform& t) const {
    Path out = *this;
    for (auto& e : out.ops_)
        for (auto& p : e.p)
            p = t.apply(p);
    // The pen positions are mapped too, so the copy can be extended from where it ends.
    out.current_ = t.apply(current_);
    out.start_ = t.apply(start_);
    return out;
}

void Path::replay(cairo_t* cr) const {
    // Adds to whatever path the context holds; callers start a new one where that matters.
    for (const auto& e : ops_) {
        switch (e.op) {
            case Op::Move:
                cairo_move_to(cr, e.p[0].x, e.p[0].y);
                break;
            case Op::Line:
                cairo_line_to(cr, e.p[0].x, e.p[0].y);
                break;
            case Op::Curve:
                cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
                break;
            case Op::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

namespace {
cairo_t* scratchContext() {
    // One pixel is enough, as path extents and fill tests ignore the surface size.
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}
}  // namespace

Rect Path::boundingBox() const {
    cairo_t* cr = scratchContext();
    cairo_new_path(cr);
    replay(cr);
    double x0, y0, x1, y1;
    // Measures the bare outline, without any stroke width.
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_new_path(cr);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Path::contains(Point p) const {
    cairo_t* cr = scratchContext();
    cairo_new_path(cr);
    replay(cr);
    bool inside = cairo_in_fill(cr, p.x, p.y);
    cairo_new_path(cr);
    return inside;
}

}  // namespace nembrix
