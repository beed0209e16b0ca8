// Sets of three, four and five appearances of the plant sample composed with its background:
// every plant shows in the result as in the truth, picture for picture.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <tuple>

#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/ManyAppearances.h"

namespace nembrix {
namespace {

constexpr double kMinPsnr = 30.0;
// Matches of the result's and the truth's features that must agree on where the result lies.
constexpr int kMinMatches = 200;

// Where appearance `k` (0-based) should show, in the result's frame: inside its matte, away from
// the matte's blended edge and from the plants of later pictures, which win where they overlap
// it, and away from the result's border.
cv::Mat shownRegion(const std::vector<cv::Mat>& mattes, size_t k) {
    const cv::Mat edge = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9));
    cv::Mat region;
    cv::erode(mattes[k] > 128, region, edge);
    for (size_t later = k + 1; later < mattes.size(); ++later) {
        cv::Mat covered;
        cv::dilate(mattes[later] > 0, covered, edge);
        region &= ~covered;
    }
    return region;
}

class ManyAppearancesTest : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ManyAppearancesTest, EveryAppearanceShowsAsTheTruth) {
    const auto [count, resolution] = GetParam();
    const ManyAppearanceSet set = loadManyAppearanceSet(count);
    ASSERT_EQ(set.pictures.size(), size_t(count)) << "the samples and their truth are readable";

    ImageStitcher stitcher;
    stitcher.setAnalysisResolutionOverride(resolution);
    ASSERT_TRUE(stitcher.process(nullptr, set.background, set.pictures, {}, set.swappedAxes));
    ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, true));
    ASSERT_EQ(stitcher.appearanceCount(), count);
    const std::vector<cv::Mat> layers = stitcher.maskLayers();
    ASSERT_EQ(layers.size(), size_t(count - 1));
    const cv::Mat result = stitcher.renderWithMasks(layers);
    ASSERT_FALSE(result.empty());
    ASSERT_EQ(result.type(), CV_8UC3);
    // The crop keeps most of the frame: the pictures' shakes are a few pixels.
    ASSERT_GE(result.cols, set.truth.cols * 9 / 10);
    ASSERT_GE(result.rows, set.truth.rows * 9 / 10);

    const cv::Mat toTruth = fitResultToTruth(result, set.truth, kMinMatches);
    ASSERT_FALSE(toTruth.empty()) << "the result shows the sample's room";
    const cv::Mat truth = intoResultFrame(set.truth, toTruth, result.size(), cv::INTER_CUBIC);
    std::vector<cv::Mat> mattes;
    for (const cv::Mat& matte : set.mattes) {
        mattes.push_back(intoResultFrame(matte, toTruth, result.size(), cv::INTER_LINEAR));
    }
    for (size_t k = 0; k < mattes.size(); ++k) {
        SCOPED_TRACE("the plant of picture " + std::to_string(k + 1));
        const cv::Mat region = shownRegion(mattes, k);
        // The crop may take a sliver off a plant near the frame's edge, no more.
        EXPECT_GT(cv::countNonZero(region), cv::countNonZero(set.mattes[k] > 128) * 8 / 10);
        EXPECT_GE(regionPsnr(result, truth, region), kMinPsnr);
    }
}

std::string caseName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
    const auto [count, resolution] = info.param;
    return std::to_string(count) + "Appearances" +
           (resolution == ImageStitcher::slowAnalysisResolution ? "SlowAnalysis" : "FastAnalysis");
}

INSTANTIATE_TEST_SUITE_P(PlantSample, ManyAppearancesTest,
                         testing::Combine(testing::Values(3, 4, 5),
                                          testing::Values(ImageStitcher::slowAnalysisResolution,
                                                          ImageStitcher::fastAnalysisResolution)),
                         caseName);

}  // namespace
}  // namespace nembrix
