/*
 * Checks the homography helpers: which matrices are accepted, how they multiply and invert, how
 * inliers are counted, and which area several warped pictures share. Three small builders make the
 * matrices with known geometry, so expected sizes and bounds can be worked out by hand. The crop
 * tests use pixel values and data pointers to tell a shifted copy from the untouched input.
 * Messages are read through a log capture, which has to exist before the call it observes.
 */
#include "ImageProcessing/Homography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/Log.h"

namespace nembrix {
namespace {

// Fills the matrix row by row in double precision. With the default last row 0, 0, 1 the map is
// affine: x' = h00 * x + h01 * y + h02.
cv::Mat homography(double h00, double h01, double h02, double h10, double h11, double h12,
                   double h20 = 0, double h21 = 0, double h22 = 1) {
    return (cv::Mat_<double>(3, 3) << h00, h01, h02, h10, h11, h12, h20, h21, h22);
}

// Moves a picture's content right by dx and down by dy, so a positive dy leaves the top rows
// uncovered.
cv::Mat shift(double dx, double dy) {
    return homography(1, 0, dx, 0, 1, dy);
}

// Turns about the origin, the frame's top left corner, not about its centre.
cv::Mat rotation(double degrees) {
    const double r = degrees * M_PI / 180;
    return homography(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0);
}

TEST(Homography, AcceptanceLimitsOfScaleAndAngle) {
    const cv::Size size(400, 300);
    struct Case {
        const char* name;
        cv::Mat h;
        bool acceptable;
    };
    // The ratio is the old side over the projected one, and both limits are included: width 400
    // becomes 200 for ratio 2.0, while a factor of 0.4999 gives 2.0004 and fails. In the last case
    // the third coordinate is 0 at each corner, so no finite point exists.
    const Case cases[] = {
        {"identity", identityHomography(), true},
        {"half width (ratio 2.0)", homography(0.5, 0, 0, 0, 1, 0), true},
        {"a little less than half width", homography(0.4999, 0, 0, 0, 1, 0), false},
        {"double height (ratio 0.5)", homography(1, 0, 0, 0, 2, 0), true},
        {"more than double height", homography(1, 0, 0, 0, 2.001, 0), false},
        {"turned 20 degrees", rotation(20), true},
        {"turned -20 degrees", rotation(-20), true},
        {"turned 20.5 degrees", rotation(20.5), false},
        {"projected width 0 gives ratio 1", homography(0, 0, 0, 0, 1, 0), true},
        {"empty", cv::Mat(), false},
        {"not finite", homography(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1, 0), false},
        {"corners at infinity", homography(1, 0, 0, 0, 1, 0, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isHomographyAcceptable(size, c.h), c.acceptable) << c.name;
    }
}

TEST(Homography, AcceptanceLogsItsMeasurements) {
    ScopedLogCapture log;
    // Width 100 shrinks to 25, ratio 100 / 25 = 4, beyond the limit of 2; the height keeps ratio
    // 1.
    EXPECT_FALSE(isHomographyAcceptable({100, 100}, homography(0.25, 0, 0, 0, 1, 0)));
    EXPECT_TRUE(
        log.contains("isHomographyAcceptable(): new width: 25.000000, new height: 100.000000"));
    EXPECT_TRUE(
        log.contains("isHomographyAcceptable(): width ratio: 4.000000, height ratio: 1.000000"));
    EXPECT_TRUE(log.contains("isHomographyAcceptable(): ratio is out of range!"));
}

TEST(Homography, ProductAndInverse) {
    // A shift and a rotation do not commute, so swapped operands would fail the comparison with a
    // * b.
    const cv::Mat a = shift(3, 4), b = rotation(10);
    const cv::Mat product = multiplyHomographies(a, b);
    EXPECT_LT(cv::norm(product, cv::Mat(a * b), cv::NORM_INF), 1e-12);
    EXPECT_LT(
        cv::norm(multiplyHomographies(invertHomography(a), a), identityHomography(), cv::NORM_INF),
        1e-12);
}

TEST(Homography, CountInliersReadsOneBytePerRow) {
    ScopedLogCapture log;
    const cv::Mat mask = (cv::Mat_<uchar>(5, 1) << 1, 0, 1, 1, 0);
    // Starting at -1 shows that both counts are really written.
    int inliers = -1, outliers = -1;
    countInliers(mask, inliers, outliers);
    EXPECT_EQ(inliers, 3);
    EXPECT_EQ(outliers, 2);
    // A float mask is refused, and the counts 3 and 2 left by the call before are reset to 0.
    countInliers(cv::Mat(5, 1, CV_32F, cv::Scalar(1)), inliers, outliers);
    EXPECT_EQ(inliers, 0);
    EXPECT_EQ(outliers, 0);
    EXPECT_TRUE(log.contains("countInliers: required matrix type is CV_8U"));
}

TEST(Homography, CropWithIdentityKeepsEvenFramesAndDropsAnOddRowOrColumn) {
    const cv::Mat even(300, 400, CV_8UC1, cv::Scalar(1));
    EXPECT_EQ(cropToCommonArea(even, identityHomography(), identityHomography()).size(),
              cv::Size(400, 300));
    const cv::Mat odd(301, 401, CV_8UC1, cv::Scalar(1));
    EXPECT_EQ(cropToCommonArea(odd, identityHomography(), identityHomography()).size(),
              cv::Size(400, 300));
}

TEST(Homography, CropCutsTheRowsAShiftUncovers) {
    cv::Mat rows(300, 400, CV_8UC1);
    for (int y = 0; y < rows.rows; ++y) {
        // Each row carries its own number, so a pixel tells which row it came from; row 256 starts
        // again at 0.
        rows.row(y).setTo(y % 256);
    }
    ScopedLogCapture log;
    const cv::Mat cropped = cropToCommonArea(rows, identityHomography(), shift(0, 30));
    EXPECT_TRUE(log.contains("bounds: 0.000000 x 30.000000, 400.000000 x 300.000000"));
    ASSERT_EQ(cropped.size(), cv::Size(400, 270));
    EXPECT_EQ(cropped.at<uchar>(0, 0), 30);
    // The crop is a copy, not a view of the original.
    EXPECT_NE(cropped.data, rows.data);

    // An odd remaining height loses one more row; an odd width one more column.
    EXPECT_EQ(cropToCommonArea(rows, identityHomography(), shift(0, 31)).size(),
              cv::Size(400, 268));
    const cv::Mat oddWidth(300, 401, CV_8UC1, cv::Scalar(0));
    EXPECT_EQ(cropToCommonArea(oddWidth, identityHomography(), shift(0, 30)).size(),
              cv::Size(400, 270));
}

TEST(Homography, EmptyOrTooNarrowCommonAreaKeepsTheWholeMatrix) {
    const cv::Mat matrix(100, 100, CV_8UC1, cv::Scalar(5));
    // The shared width is nothing at all, then 1 column, then 1.4 columns, each too narrow to
    // crop.
    for (const cv::Mat& b : {shift(150, 0), shift(99, 0), shift(98.6, 0)}) {
        ScopedLogCapture log;
        const cv::Mat result = cropToCommonArea(matrix, identityHomography(), b);
        // The same data pointer means the input itself comes back, not a copy.
        EXPECT_EQ(result.data, matrix.data);
        EXPECT_EQ(result.size(), matrix.size());
        EXPECT_TRUE(log.contains("image bounds are incorrect, we will not create a subimage!"));
    }
    ScopedLogCapture log;
    EXPECT_EQ(cropToCommonArea(matrix, identityHomography(), cv::Mat::zeros(3, 3, CV_64F)).data,
              matrix.data);
}

// The area every picture of a longer list covers: each side is the innermost of all pictures'
// edges, with the two-picture rules of rounding; two homographies give the pair's area.
TEST(Homography, CommonAreaOfSeveralPicturesIsTheInnermostOnEachSide) {
    const cv::Size size(400, 300);
    const cv::Mat a = shift(3, 4), b = rotation(1), c = shift(-7.5, 2), d = shift(0, -11);
    EXPECT_EQ(commonArea(size, std::vector<cv::Mat>{a, b}), commonArea(size, a, b));
    // A repeated picture adds no new edge, so the area stays that of the pair.
    EXPECT_EQ(commonArea(size, std::vector<cv::Mat>{a, b, a}), commonArea(size, a, b));
    const auto all = commonArea(size, std::vector<cv::Mat>{a, b, c, d});
    ASSERT_TRUE(all.has_value());
    // Each side of the list's area is as inner as any pair's from the list.
    for (const cv::Mat& other : {b, c, d}) {
        const auto pair = commonArea(size, a, other);
        ASSERT_TRUE(pair.has_value());
        // Intersecting with the pair's area changes nothing exactly when the list's area lies
        // inside it.
        EXPECT_EQ(*all & *pair, *all) << "within the area of a and " << other;
    }
    // Shifts only: the left edge comes from a (3, whole), the top from a (4), the right from c
    // (400 - 7.5 rounds inward to 391, one more pixel off the half) and the bottom from d
    // (289); the even size then trims the width.
    const auto shifts = commonArea(size, std::vector<cv::Mat>{a, c, d});
    ASSERT_TRUE(shifts.has_value());
    // The height is made even as well: 289 - 4 = 285 becomes 284.
    EXPECT_EQ(*shifts, cv::Rect(3, 4, 388, 284));
    // With no pictures, or with an empty homography among them, there is no area, rather than the
    // whole frame.
    EXPECT_FALSE(commonArea(size, std::vector<cv::Mat>{}).has_value());
    EXPECT_FALSE(commonArea(size, std::vector<cv::Mat>{a, cv::Mat()}).has_value());
}

}  // namespace
}  // namespace nembrix
