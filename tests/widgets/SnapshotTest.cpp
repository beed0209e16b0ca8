#include <gtest/gtest.h>

#include "common/Log.h"
#include "imageio/PngCodec.h"
#include "platform/RunLoop.h"
#include "test_support/TempDir.h"
#include "widgets/WidgetsSnapshot.h"

using namespace nembrix;

namespace {
cv::Vec4b at(const cv::Mat& m, double xPoints, double yPoints) {
    return m.at<cv::Vec4b>(int(yPoints * 2), int(xPoints * 2));
}
bool reddish(cv::Vec4b p) {
    return p[0] > 120 && p[0] > p[1] + 60 && p[0] > p[2] + 60;
}
bool bluish(cv::Vec4b p) {
    return p[2] > 120 && p[2] > p[0] + 50;
}
bool yellowish(cv::Vec4b p) {
    return p[0] > 150 && p[1] > 110 && p[2] < 90;
}
bool greenish(cv::Vec4b p) {
    return p[1] > 100 && p[1] > p[0] + 40 && p[1] > p[2] + 40;
}
// The brightest pixel in a rectangle of points.
int brightest(const cv::Mat& m, double x, double y, double w, double h) {
    int best = 0;
    for (int yy = int(y * 2); yy < int((y + h) * 2); ++yy)
        for (int xx = int(x * 2); xx < int((x + w) * 2); ++xx) {
            auto p = m.at<cv::Vec4b>(yy, xx);
            best = std::max(best, std::min({int(p[0]), int(p[1]), int(p[2])}));
        }
    return best;
}
}  // namespace

class SnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }
    cv::Mat shoot(const std::string& name) {
        std::string path = dir.path(name + ".png");
        EXPECT_TRUE(writeWidgetsSnapshot(name, path));
        auto png = readPngFile(path);
        EXPECT_TRUE(png);
        return png ? png->pixels() : cv::Mat();
    }
    TempDir dir;
};

TEST_F(SnapshotTest, PortraitShowsEveryWidget) {
    ScopedLogCapture log;  // every artwork resource must be found
    cv::Mat px = shoot("widgets");
    ASSERT_EQ(px.cols, 640);
    ASSERT_EQ(px.rows, 1136);
    EXPECT_FALSE(log.contains("not found")) << (log.lines().empty() ? "" : log.lines().front());
    // Bar buttons of the four classes along the top: regular, red, blue, yellow.
    EXPECT_TRUE(reddish(at(px, 120, 30)));
    EXPECT_TRUE(bluish(at(px, 200, 30)));
    EXPECT_TRUE(yellowish(at(px, 265, 30)));
    // The bubble's text is white, seen through the sheet's backdrop (black at 0.3).
    EXPECT_NEAR(brightest(px, 40, 90, 240, 40), 179, 3);
    // Nothing covers the sheet's own white title.
    EXPECT_GT(brightest(px, 60, 420, 200, 20), 240);
    // Both lamps lit.
    EXPECT_TRUE(reddish(at(px, 232, 216)));
    EXPECT_TRUE(greenish(at(px, 272, 216)));
    // The sheet at the bottom: the destructive entry is red, the other grey.
    EXPECT_TRUE(reddish(at(px, 60, 470)));
    auto other = at(px, 60, 520);
    EXPECT_LT(std::abs(int(other[0]) - int(other[2])), 30);
    for (int y : {0, 500, 1135})
        EXPECT_EQ(px.at<cv::Vec4b>(y, 320)[3], 255);  // opaque
}

TEST_F(SnapshotTest, LandscapeIsWideWithTheSheetTurned) {
    cv::Mat px = shoot("widgets-landscape");
    ASSERT_EQ(px.cols, 1136);
    ASSERT_EQ(px.rows, 640);
    // Turned a quarter clockwise, the sheet's bottom edge runs down the left side of the screen,
    // with the destructive entry near the title: a red band in the left part.
    bool red = false;
    for (double x = 10; x < 200 && !red; x += 2)
        red = reddish(at(px, x, 160));
    EXPECT_TRUE(red);
}

TEST_F(SnapshotTest, UnknownNameFails) {
    ScopedLogCapture log;
    EXPECT_FALSE(writeWidgetsSnapshot("nothing", dir.path("x.png")));
    EXPECT_TRUE(log.contains("Unknown snapshot"));
}
