/*
 * Checks rectangle and affine transform arithmetic on small hand-worked numbers, comparing exactly
 * where whole numbers go in and come out, and within a tolerance once a rotation brings in
 * rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Geometry.h"

using namespace nembrix;

TEST(GeometryTest, RectOperations) {
    Rect r{10, 20, 100, 50};
    EXPECT_EQ(r.center(), (Point{60, 45}));
    EXPECT_TRUE(r.contains({10, 20}));
    EXPECT_FALSE(r.contains({110, 20}));  // the far edges are outside
    EXPECT_EQ(r.insetBy(5, 10), (Rect{15, 30, 90, 30}));
    // The insets read top, left, bottom, right: x grows by 2, y by 1, the width shrinks by 2 + 4
    // and the height by 1 + 3.
    EXPECT_EQ(r.insetBy(EdgeInsets{1, 2, 3, 4}), (Rect{12, 21, 94, 46}));
    EXPECT_EQ(r.intersection({50, 0, 100, 30}), (Rect{50, 20, 60, 10}));
    EXPECT_TRUE(r.intersection({500, 500, 1, 1}).isEmpty());
    EXPECT_EQ(r.unionWith({0, 0, 20, 20}), (Rect{0, 0, 110, 70}));
}

TEST(GeometryTest, QuarterTurnMapsAxes) {
    auto t = AffineTransform::rotation(M_PI / 2);
    Point p = t.apply(Point{1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);  // x turns into y: clockwise on a y-down screen
    Rect box = t.apply(Rect{-20, -10, 40, 20});
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 40, 1e-9);
}

TEST(GeometryTest, ConcatAndInverse) {
    auto t = AffineTransform::scale(2, 3)
                 .concat(AffineTransform::rotation(0.3))
                 .concat(AffineTransform::translation(5, -7));
    Point p{3, 4};
    Point q = t.apply(p);
    Point back = t.inverted().apply(q);
    EXPECT_NEAR(back.x, 3, 1e-9);
    EXPECT_NEAR(back.y, 4, 1e-9);
    // concat applies the left transform first
    Point s =
        AffineTransform::scale(2, 2).concat(AffineTransform::translation(1, 0)).apply(Point{1, 1});
    // Scaling first gives (2, 2) and the shift then (3, 2); the other order would give (4, 2).
    EXPECT_EQ(s, (Point{3, 2}));
}
