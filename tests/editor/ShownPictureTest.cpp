#include <gtest/gtest.h>

#include "editor/ShownPicture.h"

using namespace nembrix;

TEST(ShownPicture, ReductionKeepsAtLeastPixelForPixelWhenFittedEitherWay) {
    const Size phone{640, 1136};
    const struct {
        Size picture;
        int reduction;
    } cases[] = {
        {{2000, 1500}, 2},                     // fitted: 0.32 upright, 0.43 turned
        {{1500, 2000}, 2}, {{4000, 3000}, 4},  // 0.21 turned
        {{1136, 640}, 1},                      // exactly the screen turned
        {{1200, 640}, 1},                      // a little larger: 0.95
        {{2272, 1280}, 2},                     // twice the screen: exactly half
        {{2200, 1200}, 1},  // less than twice: a copy at half would be shown enlarged
        {{100, 80}, 1},     // smaller than the screen: never enlarged, never reduced
        {{0, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenReduction(c.picture, phone), c.reduction)
            << c.picture.width << "x" << c.picture.height;
    EXPECT_EQ(screenReduction({2000, 1500}, {0, 0}), 1);
}

TEST(ShownPicture, PreparedImageIsThePictureUprightWithItsScreenCopy) {
    cv::Mat rgb(1500, 2000, CV_8UC3, cv::Scalar(10, 20, 30));
    rgb(cv::Rect(0, 0, 2, 2)).setTo(cv::Scalar(250, 250, 250));
    const ShownPicture shown =
        ShownPicture::prepare(Picture(rgb, ImageOrientationRight), {640, 1136});
    ASSERT_TRUE(shown.picture && shown.image);
    EXPECT_EQ(shown.picture->pixels().data, rgb.data) << "the picture itself is kept, uncopied";
    EXPECT_EQ(shown.image->size(), (Size{1500, 2000}));
    ASSERT_TRUE(shown.image->reducedCopy());
    EXPECT_EQ(shown.image->reducedCopy()->size(), (Size{750, 1000}));
    // The turned top-left block is the copy's top-right pixel.
    const cv::Mat copy = shown.image->reducedCopy()->toPicture().pixels();
    EXPECT_EQ(copy.at<cv::Vec4b>(0, 749), (cv::Vec4b{250, 250, 250, 255}));
    EXPECT_EQ(copy.at<cv::Vec4b>(0, 0), (cv::Vec4b{10, 20, 30, 255}));

    const ShownPicture none = ShownPicture::prepare(std::nullopt, {640, 1136});
    EXPECT_FALSE(none.picture);
    EXPECT_EQ(none.image, nullptr);
}
