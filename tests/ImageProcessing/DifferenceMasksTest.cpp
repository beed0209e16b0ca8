#include "ImageProcessing/DifferenceMasks.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <set>

#include "ImageProcessing/Homography.h"

namespace nembrix {
namespace {

int difference(cv::Vec4b a, cv::Vec4b b) {
    return pixelDifference(a.val, b.val);
}

TEST(DifferenceMasks, PixelDifferenceExamples) {
    EXPECT_EQ(difference({100, 100, 100, 0}, {200, 200, 200, 0}), 100);
    // Black has no chromaticity: brightness alone, (200 + 10 + 30) / 3 = 80.
    EXPECT_EQ(difference({0, 0, 0, 0}, {200, 10, 30, 0}), 80);
    EXPECT_EQ(difference({200, 10, 30, 0}, {0, 0, 0, 0}), 80);
    EXPECT_EQ(difference({0, 0, 0, 0}, {0, 0, 2, 0}), 0);  // brightness 2/3, truncated
    EXPECT_EQ(difference({0, 0, 0, 0}, {0, 0, 0, 77}), 0);
    EXPECT_EQ(difference({90, 60, 30, 9}, {90, 60, 30, 200}), 0);  // the fourth byte is not read
    // Same brightness, red against green: far above 255, clipped.
    EXPECT_EQ(difference({255, 0, 0, 0}, {0, 255, 0, 0}), 255);
    // Blue is only seen through the brightness: (0,0,90) against (0,0,60) differs by 10.
    EXPECT_EQ(difference({0, 0, 90, 0}, {0, 0, 60, 0}), 10);
}

TEST(DifferenceMasks, DifferenceMaskClearsUncoveredPixelsAndNeverStores255) {
    cv::Mat a(1, 3, CV_8UC4, cv::Scalar(255, 0, 0, 0));
    cv::Mat b(1, 3, CV_8UC4, cv::Scalar(0, 255, 0, 0));
    cv::Mat mask = (cv::Mat_<uchar>(1, 3) << 0, 255, 7);
    differenceMask(a, b, mask);
    EXPECT_EQ(mask.at<uchar>(0, 0), 254);
    EXPECT_EQ(mask.at<uchar>(0, 1), 0);
    EXPECT_EQ(mask.at<uchar>(0, 2), 254);
}

TEST(DifferenceMasks, UncoveredAreaOfAShiftedPicture) {
    // Identity: the frame and the quadrilateral cancel out.
    cv::Mat identity = cv::Mat::zeros(40, 60, CV_8UC1);
    markUncoveredArea(identity, identityHomography());
    EXPECT_LE(cv::countNonZero(identity), 40 + 60);  // at most the edge lines of the fill

    // A picture moved right by 10 pixels leaves the 10 leftmost columns uncovered; the
    // difference mask ends with 0 there.
    cv::Mat shifted = cv::Mat::zeros(40, 60, CV_8UC1);
    const cv::Mat h = (cv::Mat_<double>(3, 3) << 1, 0, 10, 0, 1, 0, 0, 0, 1);
    markUncoveredArea(shifted, h);
    EXPECT_EQ(cv::countNonZero(shifted(cv::Rect(0, 0, 10, 40)) == 255), 400);
    EXPECT_EQ(cv::countNonZero(shifted(cv::Rect(12, 1, 46, 38))), 0);
    cv::Mat a(40, 60, CV_8UC4, cv::Scalar(200, 20, 20, 0));
    cv::Mat b(40, 60, CV_8UC4, cv::Scalar(20, 200, 20, 0));
    differenceMask(a, b, shifted);
    EXPECT_EQ(cv::countNonZero(shifted(cv::Rect(0, 0, 10, 40))), 0);
    EXPECT_EQ(cv::countNonZero(shifted(cv::Rect(12, 1, 46, 38)) == 254), 46 * 38);
}

TEST(DifferenceMasks, OtsuValue) {
    MaskHistogram oneBin{};
    oneBin[40] = 100;
    EXPECT_EQ(otsuValue(oneBin, 100), 0);
    EXPECT_EQ(otsuValue(MaskHistogram{}, 0), 0);

    // Half the pixels at 0, half at 100: mu_T = 1 * 0.5 + 101 * 0.5 = 51; every split between
    // them has w = 0.5, mu = 0.5 and (51 * 0.5 - 0.5)^2 / 0.25 = 2500, whose root is 50.
    MaskHistogram twoBins{};
    twoBins[0] = 50;
    twoBins[100] = 50;
    EXPECT_EQ(otsuValue(twoBins, 100), 50);
}

TEST(DifferenceMasks, ValidHistogramAndStatisticsLeave255Out) {
    const cv::Mat mask = (cv::Mat_<uchar>(1, 4) << 10, 20, 255, 30);
    const MaskHistogram histogram = validHistogram(mask);
    EXPECT_EQ(histogram[10], 1u);
    EXPECT_EQ(histogram[255], 0u);
    const MaskStatistics statistics = maskStatistics(mask);
    EXPECT_EQ(statistics.max, 30);
    EXPECT_EQ(statistics.mean, 15);    // (10 + 20 + 0 + 30) / 4
    EXPECT_EQ(statistics.stdDev, 11);  // sqrt((25 + 25 + 225 + 225) / 4) = 11.18
}

TEST(DifferenceMasks, CombineMasksExample) {
    // One value each: both otsu values are 0, so the weight is 150 * 255 / 100 = 382 unscaled;
    // s = 382 * 20 * 20 = 152800, s / 256 = 596.
    struct Case {
        int mask2, mask1, expected;
    };
    const Case cases[] = {
        {20, 24, 255},    // 596 >= 576
        {20, 25, 0},      // 596 < 625
        {10, 12, 149},    // s = 38200 < 65536: graded, 38200 / 256
        {255, 100, 255},  // picture 2 not covered stays 255
        {200, 255, 0},    // picture 1 not covered
    };
    for (const auto& c : cases) {
        cv::Mat finalMask(12, 12, CV_8UC1, cv::Scalar(c.mask2));
        const cv::Mat mask1(12, 12, CV_8UC1, cv::Scalar(c.mask1));
        combineMasks(finalMask, mask1, 150.0f);
        EXPECT_EQ(finalMask.at<uchar>(6, 6), c.expected) << c.mask2 << " " << c.mask1;
    }
}

TEST(DifferenceMasks, CombineMasksWeighsByTheRatioOfTheOtsuValues) {
    // Mask 2 differs twice as strongly as mask 1 over the frame (right halves 100 against 50),
    // so its weight is doubled: a = 382 * o2 / o1, about 764. Two probes of 8x8 pixels with
    // mask 2 at 20 tell the weight apart: a * 400 / 256 >= 30 * 30 needs a >= 576, and
    // < 35 * 35 needs a < 784.
    cv::Mat finalMask = cv::Mat::zeros(64, 64, CV_8UC1);
    cv::Mat mask1 = cv::Mat::zeros(64, 64, CV_8UC1);
    finalMask(cv::Rect(32, 0, 32, 64)).setTo(100);
    mask1(cv::Rect(32, 0, 32, 64)).setTo(50);
    const cv::Rect shown(8, 8, 8, 8), hidden(8, 40, 8, 8);
    finalMask(shown).setTo(20);
    finalMask(hidden).setTo(20);
    mask1(shown).setTo(30);
    mask1(hidden).setTo(35);
    const int o2 = otsuValue(validHistogram(finalMask), 64 * 64);
    const int o1 = otsuValue(validHistogram(mask1), 64 * 64);
    const int weight = 382 * o2 / o1;
    ASSERT_GE(weight, 576) << o2 << " " << o1;
    ASSERT_LT(weight, 784) << o2 << " " << o1;

    combineMasks(finalMask, mask1, 150.0f);
    EXPECT_EQ(finalMask.at<uchar>(12, 12), 255);
    EXPECT_EQ(finalMask.at<uchar>(44, 12), 0);
}

TEST(DifferenceMasks, QuantizationGivesThreeRepeatableLevels) {
    cv::Mat mask(30, 40, CV_8UC1);
    cv::RNG rng(7);
    rng.fill(mask, cv::RNG::UNIFORM, 0, 200);
    cv::Mat first = mask.clone(), second = mask.clone();
    quantizeDifference(first);
    quantizeDifference(second);
    EXPECT_EQ(cv::norm(first, second, cv::NORM_INF), 0);
    std::set<int> levels(first.begin<uchar>(), first.end<uchar>());
    EXPECT_EQ(levels.size(), 3u);
}

}  // namespace
}  // namespace nembrix

namespace nembrix {
namespace {

// A 384x288 difference mask (a 1536x1152 set analysed at 500 pixels) with faint noise, a walker's
// body, and the thin shapes the opening alone takes away.
TEST(DifferenceMasks, OpeningKeepsThinPartsButNotSpecks) {
    struct Case {
        const char* name;
        cv::Rect shape;
        bool attachedToBody;
        bool kept;
    };
    const Case cases[] = {
        {"leg under the body, 3 pixels wide", {150, 160, 3, 30}, true, true},
        {"arm beside the body, 2 pixels high", {122, 120, 8, 2}, true, true},
        {"tape on its own, 2 pixels high and 60 long", {220, 60, 60, 2}, false, true},
        {"pole on its own, 2 pixels wide and 20 long", {320, 200, 2, 20}, false, true},
        {"speck, 3 by 3", {40, 240, 3, 3}, false, false},
        {"short scratch, 2 by 6", {300, 30, 2, 6}, false, false},
    };
    const cv::Rect body(130, 100, 24, 60);
    for (const auto& c : cases) {
        cv::Mat mask(288, 384, CV_8UC1);
        cv::RNG(7).fill(mask, cv::RNG::UNIFORM, 0, 20);
        mask(body).setTo(150);
        mask(c.shape).setTo(120);
        if (c.attachedToBody) {
            ASSERT_TRUE(((c.shape + cv::Point(0, -1)) & body).area() > 0 ||
                        ((c.shape + cv::Point(1, 0)) & body).area() > 0)
                << c.name;
        }
        cv::Mat plain = mask.clone();
        openMask(plain);
        EXPECT_LT(cv::mean(plain(c.shape))[0], 40) << c.name << ": the opening removes it";

        openMaskKeepingThinParts(mask, kStrongDifference);
        EXPECT_EQ(cv::mean(mask(c.shape))[0] == 120, c.kept) << c.name;
        // The body is what the opening leaves of it; the noise stays below the strong level.
        EXPECT_EQ(cv::countNonZero(mask(body) != 150), 0) << c.name;
        cv::Mat noise = mask.clone();
        noise(body).setTo(0);
        noise(c.shape).setTo(0);
        double highest = 0;
        cv::minMaxLoc(noise, nullptr, &highest);
        EXPECT_LT(highest, kStrongDifference) << c.name;
    }
}

}  // namespace
}  // namespace nembrix
