#pragma once

#include <optional>

#include "common/ImageOrientation.h"
#include "platform/Geometry.h"

namespace nembrix {

// Geometry of a touch-up stroke. The stroke bitmap has the stored (unrotated) layout of the
// pictures with its origin at the bottom left; touches arrive in the displayed picture's
// coordinates (origin top left, one point per pixel at zoom 1).

// A touch location in the displayed picture mapped into the stroke bitmap of `bitmapSize`
// (stored width and height). Mirrored tags map like their unmirrored ones.
Point strokeBitmapPoint(Point displayed, Size bitmapSize, ImageOrientation orientation);

// Maps stored pixel coordinates (origin top left) to the displayed picture's coordinates, the
// inverse of strokeBitmapPoint followed by the flip to a top-left origin. Used to show the
// stroke bitmap over the displayed picture.
AffineTransform storedToDisplayedTransform(Size bitmapSize, ImageOrientation orientation);

// The two control points of the smoothed segment from p1 to p2, given the points around it
// (p0 before, p3 after), by midpoint interpolation with a smoothing factor of 0.8. A coordinate
// of p0 that is unset (-1 or below) takes p1's. When two neighbouring points coincide the
// interpolation weight that would be 0/0 is taken as 0, so the curve stays finite.
struct SegmentControls {
    Point control1, control2;
};
SegmentControls smoothSegmentControls(Point p0, Point p1, Point p2, Point p3);

// True when a stroke point holds a location (unset points are (-1, -1)).
inline bool isStrokePointSet(Point p) {
    return p.x > -1;
}

}  // namespace nembrix
