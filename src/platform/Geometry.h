/*
 * Value types for plane geometry: points, sizes, edge insets, rectangles and affine transforms,
 * plus linear interpolation. Operations return new values and leave their operands as they were. A
 * rectangle may hold a negative size, so the containment, intersection and union code works from
 * the min and max edges rather than from the origin. Transforms are built by the static makers,
 * chained with concat and then applied to points, sizes or rectangles. Equality is exact, with no
 * tolerance for rounding.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace nembrix {

// Coordinates are in points; a screen's scale turns them into pixels only when drawing.
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // Taking the smaller end keeps the edges ordered for a negative width: x 10 with width -4
    // gives minX 6 and maxX 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // The far edges are excluded, so a point on the border shared by two adjacent rectangles
    // belongs to just one of them.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Insets larger than half the size are not clamped: the size goes negative and isEmpty() then
    // holds. Negative insets grow the rectangle.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect insetBy(const EdgeInsets& e) const {
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    Rect intersection(const Rect& o) const {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        // Rectangles that merely touch count as disjoint, and the result is the zero rectangle at
        // the origin, not at the place of contact.
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // An empty operand is skipped, so its position never stretches the result; accumulation can
    // therefore start from a default Rect.
    Rect unionWith(const Rect& o) const {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// The affine map x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform rotation(double radians) {
        double s = std::sin(radians), co = std::cos(radians);
        return {co, s, -s, co, 0, 0};
    }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    bool isIdentity() const { return *this == AffineTransform{}; }

    // First this, then `o`.
    AffineTransform concat(const AffineTransform& o) const {
        // Order matters: scale by 2, then translate by 10, takes x = 3 to 16, while the reverse
        // order gives 26.
        return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    // The rotation is applied before the existing map, so the turn is about the local origin and
    // this translation is unaffected.
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    AffineTransform inverted() const {
        double det = a * d - b * c;
        // A map that flattens the plane has no inverse; it comes back unchanged, with no signal to
        // the caller.
        if (std::abs(det) < 1e-12)
            return *this;
        AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
        // The translation is undone through the inverted linear part: x' = 2x + 10 gives a = 0.5
        // and tx = -5, so 16 returns to 3.
        r.tx = -(tx * r.a + ty * r.c);
        r.ty = -(tx * r.b + ty * r.d);
        return r;
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Translation is left out, and signs are dropped: a quarter turn makes 30 x 20 into 20 x 30.
    Size applyToSize(Size s) const {
        return {std::abs(a * s.width + c * s.height), std::abs(b * s.width + d * s.height)};
    }
    // Bounding box of the mapped rectangle.
    Rect apply(const Rect& r) const {
        Point p[4] = {apply(r.origin), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                      apply({r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        // A rotation can bring any corner to the outside, so all four are compared.
        for (auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// `t` is not clamped; values outside 0 to 1 extrapolate.
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace nembrix
