#pragma once

#include <cairo.h>

#include <vector>

#include "platform/Geometry.h"

namespace nembrix {

// A vector outline in points, replayed onto a Cairo context when filled, stroked or clipped.
class Path {
  public:
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point control1, Point control2, Point end);
    // Arc around `center`, angles in radians, clockwise on screen (y down) unless
    // `counterClockwise`.
    void addArc(Point center, double radius, double startAngle, double endAngle,
                bool counterClockwise = false);
    // Rounds the corner at `corner` towards `end` with `radius`, tangent to both edges.
    void addArcToPoint(Point corner, Point end, double radius);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void close();

    bool isEmpty() const { return ops_.empty(); }
    // The same outline mapped by `t`.
    Path transformed(const AffineTransform& t) const;
    void replay(cairo_t* cr) const;
    Rect boundingBox() const;
    bool contains(Point p) const;

  private:
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        Point p[3];
    };
    void arcSegments(Point center, double radius, double a0, double a1, bool ccw);
    Point current_;
    Point start_;
    std::vector<Element> ops_;
};

}  // namespace nembrix
