/*
 * Converts touches between the displayed picture and the stroke bitmap, and shapes the curve
 * between stroke points. The transform is derived from the point mapping itself, so a change to
 * one orientation case carries over to both directions. The functions keep no state.
 */
#include "editor/StrokeGeometry.h"

#include <cmath>

namespace nembrix {

Point strokeBitmapPoint(Point p, Size size, ImageOrientation orientation) {
    const double w = size.width, h = size.height;
    switch (orientation) {
        case ImageOrientationUp:
        case ImageOrientationUpMirrored:
            return {p.x, h - p.y};
        case ImageOrientationDown:
        case ImageOrientationDownMirrored:
            return {w - p.x, p.y};
        case ImageOrientationLeft:
        case ImageOrientationLeftMirrored:
            return {w - p.y, h - p.x};
        case ImageOrientationRight:
        case ImageOrientationRightMirrored:
            return {p.y, p.x};
        default:
            return p;
    }
}

AffineTransform storedToDisplayedTransform(Size size, ImageOrientation orientation) {
    // Displayed -> stored (top-left origin) is strokeBitmapPoint followed by y -> h - y; every
    // case is affine, so build that map from three points and invert it.
    const double h = size.height;
    auto stored = [&](Point displayed) {
        Point b = strokeBitmapPoint(displayed, size, orientation);
        return Point{b.x, h - b.y};
    };
    // The origin's image is the translation, and the steps to the two unit points are the matrix
    // columns. For Right with height 3 the points are (0, 3), (0, 2) and (1, 3), so displayed (x,
    // y) goes to stored (y, 3 - x).
    const Point o = stored({0, 0}), ex = stored({1, 0}), ey = stored({0, 1});
    const AffineTransform displayedToStored{ex.x - o.x, ex.y - o.y, ey.x - o.x,
                                            ey.y - o.y, o.x,        o.y};
    return displayedToStored.inverted();
}

namespace {
double weight(double a, double b) {
    const double sum = a + b;
    return sum > 0 ? a / sum : 0;
}
double length(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}
Point mid(Point a, Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}
Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
}  // namespace

SegmentControls smoothSegmentControls(Point p0, Point p1, Point p2, Point p3) {
    constexpr double kSmoothing = 0.8;
    // Each axis is tested on its own, and the negated comparison also replaces a NaN.
    if (!(p0.x > -1))
        p0.x = p1.x;
    if (!(p0.y > -1))
        p0.y = p1.y;
    const Point c1 = mid(p0, p1), c2 = mid(p1, p2), c3 = mid(p2, p3);
    const double l1 = length(p0, p1), l2 = length(p1, p2), l3 = length(p2, p3);
    const Point m1 = lerp(c1, c2, weight(l1, l2));
    const Point m2 = lerp(c2, c3, weight(l2, l3));
    // The m1 terms cancel, leaving p1 + 0.8 * (c2 - m1). For points at x = 0, 10, 20 and 30, c2 is
    // 15 and m1 is 10, so the controls lie at 14 and 16.
    return {{m1.x + (c2.x - m1.x) * kSmoothing + p1.x - m1.x,
             m1.y + (c2.y - m1.y) * kSmoothing + p1.y - m1.y},
            {m2.x + (c2.x - m2.x) * kSmoothing + p2.x - m2.x,
             m2.y + (c2.y - m2.y) * kSmoothing + p2.y - m2.y}};
}

}  // namespace nembrix
