/*
 * Checks how a picture holds pixels together with an orientation tag and a scale. The matrix
 * getters return the pixels as stored and leave the tag alone, size() answers in points after the
 * turn, and upright() moves the pixels to match the tag. The matrices are small and their values
 * are chosen so that a shared buffer, a wrong turn or a swapped channel shows.
 */
#include <gtest/gtest.h>

#include "imageio/Picture.h"
#include "test_support/Pictures.h"

using namespace nembrix;

TEST(Picture, MatricesKeepTheStoredLayoutWhateverTheTag) {
    const cv::Mat card = makeTestCard(40, 30);
    const Picture right(card, ImageOrientationRight, 2.0);
    const cv::Mat colour = right.CVMat();
    EXPECT_EQ(colour.size(), cv::Size(40, 30));
    EXPECT_EQ(colour.type(), CV_8UC4);
    EXPECT_TRUE(colour.isContinuous());
    EXPECT_EQ(cv::norm(colour, card, cv::NORM_INF), 0.0);
    EXPECT_EQ(right.CVGrayscaleMat().size(), cv::Size(40, 30));
    EXPECT_EQ(right.CVGrayscaleMat().type(), CV_8UC1);
    // Points: 40x30 pixels at scale 2, turned by a quarter.
    EXPECT_EQ(right.size(), cv::Size2d(15, 20));
}

TEST(Picture, ImageWithCVMatCopiesAndKeepsTheKind) {
    cv::Mat grey(4, 6, CV_8UC1, cv::Scalar(77));
    const Picture fromGrey = Picture::imageWithCVMat(grey, ImageOrientationLeft);
    grey.setTo(0);  // the picture must not change with the matrix
    EXPECT_TRUE(fromGrey.isGrey());
    EXPECT_EQ(fromGrey.pixels().at<uint8_t>(2, 3), 77);
    EXPECT_EQ(fromGrey.imageOrientation(), ImageOrientationLeft);
    EXPECT_EQ(fromGrey.scale(), 1.0);
    // Grey is spread over three equal channels with an opaque alpha, while pixels() above still
    // has the single channel.
    EXPECT_EQ(fromGrey.CVMat().at<cv::Vec4b>(0, 0), cv::Vec4b(77, 77, 77, 255));

    const cv::Mat rgb(3, 5, CV_8UC3, cv::Scalar(10, 20, 30));
    const Picture fromRgb = Picture::imageWithCVMat(rgb, ImageOrientationUp);
    EXPECT_EQ(fromRgb.pixels().channels(), 3);
    EXPECT_FALSE(fromRgb.hasAlpha());
    EXPECT_EQ(fromRgb.CVMat().at<cv::Vec4b>(1, 1), cv::Vec4b(10, 20, 30, 255));

    EXPECT_TRUE(Picture::imageWithCVMat(cv::Mat(), ImageOrientationUp).empty());
    EXPECT_TRUE(Picture().CVMat().empty());
}

TEST(Picture, UprightTurnsEachTagTheWayItIsShown) {
    // A 3x2 matrix with distinct values; each row of `expected` is the upright result read row
    // by row.
    cv::Mat stored = (cv::Mat_<uint8_t>(2, 3) << 1, 2, 3, 4, 5, 6);
    struct Case {
        ImageOrientation orientation;
        int rows;
        std::vector<uint8_t> expected;
    };
    // With the Right tag the stored rows 1 2 3 and 4 5 6 turn clockwise: the left column read from
    // the bottom, 4 1, becomes the top row, followed by 5 2 and 6 3.
    const Case cases[] = {
        {ImageOrientationUp, 2, {1, 2, 3, 4, 5, 6}},
        {ImageOrientationDown, 2, {6, 5, 4, 3, 2, 1}},
        {ImageOrientationRight, 3, {4, 1, 5, 2, 6, 3}},
        {ImageOrientationLeft, 3, {3, 6, 2, 5, 1, 4}},
        {ImageOrientationUpMirrored, 2, {3, 2, 1, 6, 5, 4}},
        {ImageOrientationDownMirrored, 2, {4, 5, 6, 1, 2, 3}},
        {ImageOrientationLeftMirrored, 3, {1, 4, 2, 5, 3, 6}},
        {ImageOrientationRightMirrored, 3, {6, 3, 5, 2, 4, 1}},
    };
    for (const auto& c : cases) {
        const Picture upright = Picture(stored, c.orientation).upright();
        EXPECT_EQ(upright.imageOrientation(), ImageOrientationUp);
        // The flat list below can't tell two rows of three from three rows of two, so the height
        // is checked first.
        ASSERT_EQ(upright.pixelHeight(), c.rows) << c.orientation;
        // clone() gives continuous memory, which reshape needs to turn several rows into one.
        const cv::Mat flat = upright.pixels().clone().reshape(1, 1);
        EXPECT_EQ(std::vector<uint8_t>(flat.begin<uint8_t>(), flat.end<uint8_t>()), c.expected)
            << imageOrientationName(c.orientation);
    }
}
