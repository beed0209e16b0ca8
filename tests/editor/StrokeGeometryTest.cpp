#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "editor/StrokeGeometry.h"
#include "editor/StrokeMask.h"

using namespace nembrix;

TEST(StrokeGeometry, TouchesMapIntoTheStoredBitmapByOrientation) {
    struct Case {
        ImageOrientation orientation;
        Point touch;
        Size bitmap;
        Point expected;
    } cases[] = {
        {ImageOrientationRight, {10, 20}, {1000, 800}, {20, 10}},
        {ImageOrientationRightMirrored, {10, 20}, {1000, 800}, {20, 10}},
        {ImageOrientationUp, {10, 20}, {800, 1000}, {10, 980}},
        {ImageOrientationUpMirrored, {10, 20}, {800, 1000}, {10, 980}},
        {ImageOrientationDown, {10, 20}, {800, 1000}, {790, 20}},
        {ImageOrientationLeft, {10, 20}, {800, 1000}, {780, 990}},
        {8, {10, 20}, {800, 1000}, {10, 20}},
        {-1, {10, 20}, {800, 1000}, {10, 20}},
    };
    for (const Case& c : cases) {
        const Point p = strokeBitmapPoint(c.touch, c.bitmap, c.orientation);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.orientation;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.orientation;
    }
}

// The paint layer shows the stored bitmap turned: a touch drawn into the bitmap must appear again
// under the finger.
TEST(StrokeGeometry, StoredToDisplayedUndoesTheTouchMapping) {
    const Size stored{300, 200};
    for (ImageOrientation o = 0; o <= 8; ++o) {
        const AffineTransform toDisplayed = storedToDisplayedTransform(stored, o);
        for (const Point touch : {Point{0, 0}, Point{17, 150}, Point{120.5, 33}}) {
            const Point b = strokeBitmapPoint(touch, stored, o);
            const Point storedTopLeft{b.x, stored.height - b.y};
            const Point back = toDisplayed.apply(storedTopLeft);
            EXPECT_NEAR(back.x, touch.x, 1e-9) << o;
            EXPECT_NEAR(back.y, touch.y, 1e-9) << o;
        }
    }
}

TEST(StrokeGeometry, ControlPointsOfAStraightEvenStrokeLieOnIt) {
    const SegmentControls c = smoothSegmentControls({0, 0}, {10, 0}, {20, 0}, {30, 0});
    EXPECT_DOUBLE_EQ(c.control1.y, 0);
    EXPECT_DOUBLE_EQ(c.control2.y, 0);
    EXPECT_GT(c.control1.x, 10);
    EXPECT_LT(c.control2.x, 20);
    // The first segment has no point before it: p0 takes p1's place.
    const SegmentControls first = smoothSegmentControls({-1, -1}, {10, 0}, {20, 0}, {30, 0});
    EXPECT_DOUBLE_EQ(first.control1.x, 14);
    EXPECT_DOUBLE_EQ(first.control1.y, 0);
}

// A finger resting on one spot reports moves to the same place; the 0/0 weights must not turn the
// curve into NaN (which would put the drawing context in an error state).
TEST(StrokeGeometry, CoincidentPointsGiveFiniteControls) {
    const SegmentControls c = smoothSegmentControls({5, 5}, {5, 5}, {5, 5}, {5, 5});
    for (double v : {c.control1.x, c.control1.y, c.control2.x, c.control2.y}) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, 5);
    }
}

namespace {
// One premultiplied blue-green-red-alpha pixel over a one-pixel mask.
std::optional<int> blendOne(cv::Vec4b strokePixel, uint8_t& maskValue, bool inverted) {
    cv::Mat stroke(1, 1, CV_8UC4, cv::Scalar(strokePixel));
    cv::Mat mask(1, 1, CV_8UC1, cv::Scalar(maskValue));
    auto result = blendStrokeIntoMask(stroke, mask, inverted);
    maskValue = mask.at<uint8_t>(0, 0);
    return result;
}
}  // namespace

TEST(StrokeMask, BrushStrengthsMoveTheMaskTheRightWay) {
    struct Case {
        const char* what;
        cv::Vec4b pixel;  // blue, green, red, alpha (premultiplied)
        bool inverted;
        uint8_t before, after;
        int strength;
    } cases[] = {
        {"full blue clears", {255, 0, 0, 255}, false, 200, 0, 255},
        // grey 14: P = 14 * 255 / 29 = 123, so at most 132
        {"half blue lowers to 132", {119, 0, 0, 119}, false, 200, 132, 123},
        {"half blue keeps a lower mask", {119, 0, 0, 119}, false, 100, 100, 123},
        {"full red fills", {0, 0, 255, 255}, true, 0, 255, 255},
        // grey 38: P = 127, below 200
        {"half red keeps a higher mask", {0, 0, 126, 126}, true, 200, 200, 127},
        {"half red raises a lower mask", {0, 0, 126, 126}, true, 20, 127, 127},
        // A colour stronger than the brush's must not wrap around.
        {"white with the blue brush", {255, 255, 255, 255}, false, 200, 0, 255},
    };
    for (const Case& c : cases) {
        uint8_t mask = c.before;
        const auto strength = blendOne(c.pixel, mask, c.inverted);
        ASSERT_TRUE(strength.has_value()) << c.what;
        EXPECT_EQ(*strength, c.strength) << c.what;
        EXPECT_EQ(mask, c.after) << c.what;
    }
    uint8_t untouched = 77;
    EXPECT_FALSE(blendOne({0, 0, 0, 0}, untouched, true).has_value());
    EXPECT_EQ(untouched, 77);
}

namespace {
// One stroke pixel over one pixel of each of the layers 2..N (given as their values).
std::vector<int> blendOneIntoLayers(cv::Vec4b strokePixel, std::vector<int> values, int picture,
                                    int fullStrength) {
    cv::Mat stroke(1, 1, CV_8UC4, cv::Scalar(strokePixel));
    std::vector<cv::Mat> layers;
    for (int v : values)
        layers.emplace_back(1, 1, CV_8UC1, cv::Scalar(v));
    const auto strength = blendStrokeIntoLayers(stroke, layers, picture, fullStrength);
    EXPECT_EQ(strength.has_value(), strokePixel[3] > 0);
    std::vector<int> after;
    for (const cv::Mat& layer : layers)
        after.push_back(layer.at<uint8_t>(0, 0));
    return after;
}
}  // namespace

TEST(StrokeMask, APictureStrokeShowsItsLayerAndClearsTheLayersAboveIt) {
    const int green = strokeStrengthOfColour(0, 1, 0);
    EXPECT_EQ(green, 150);
    EXPECT_EQ(strokeStrengthOfColour(1, 0, 0), 76) << "the red brush of two pictures";
    EXPECT_EQ(strokeStrengthOfColour(0, 0, 1), 29) << "the blue one";
    const cv::Vec4b full{0, 255, 0, 255}, half{0, 75, 0, 75};  // green: grey 150 and 44
    struct Case {
        const char* what;
        cv::Vec4b pixel;
        int picture;
        std::vector<int> before, after;
    } cases[] = {
        // Layers 2, 3, 4 of a set of four.
        {"picture 1 clears every layer", full, 1, {200, 90, 255}, {0, 0, 0}},
        {"picture 2 fills its layer, clears 3 and 4", full, 2, {0, 90, 255}, {255, 0, 0}},
        {"picture 3 leaves layer 2 alone", full, 3, {17, 0, 255}, {17, 255, 0}},
        {"picture 4, the top, only fills", full, 4, {17, 30, 0}, {17, 30, 255}},
        // 44 * 255 / 150 = 74: at least 74 below, at most 181 above.
        {"the soft edge raises and lowers in proportion", half, 3, {9, 20, 220}, {9, 74, 181}},
        {"the soft edge keeps what is already stronger", half, 3, {9, 100, 60}, {9, 100, 60}},
        {"an unpainted pixel changes nothing", {0, 0, 0, 0}, 2, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blendOneIntoLayers(c.pixel, c.before, c.picture, green), c.after) << c.what;
    // With one layer it is the two-picture rule: the red brush raises, the blue one lowers.
    for (const int before : {0, 90, 255}) {
        uint8_t mask = uint8_t(before);
        blendOne({0, 0, 126, 126}, mask, true);
        EXPECT_EQ(blendOneIntoLayers({0, 0, 126, 126}, {before}, 2, 76), std::vector<int>{mask});
        mask = uint8_t(before);
        blendOne({119, 0, 0, 119}, mask, false);
        EXPECT_EQ(blendOneIntoLayers({119, 0, 0, 119}, {before}, 1, 29), std::vector<int>{mask});
    }
}
