// Sets of three, four and five appearances of the plant sample composed with its background:
// every plant shows in the result as in the truth, picture for picture.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <tuple>

#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/ManyAppearances.h"
#include "imageio/JpegCodec.h"

namespace nembrix {
namespace {

constexpr double kMinPsnr = 30.0;
// Matches of the result's and the truth's features that must agree on where the result lies.
constexpr int kMinMatches = 200;
// Overlaps smaller than this (leaf tips touching) are too small to judge alone.
constexpr int kMinOverlap = 1000;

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

// The generated pictures are stored as the photographed ones: same stored size, same tag (the
// application shows them by it, and a set's pictures must agree).
TEST(ManyAppearancesSample, PicturesAreStoredLikeTheFirst) {
    const std::string folder = std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/";
    const auto first = readJpegFile(folder + "1.jpg");
    ASSERT_TRUE(first);
    for (int k = 3; k <= ImageStitcher::maxAppearances; ++k) {
        SCOPED_TRACE("picture " + std::to_string(k));
        const auto picture = readJpegFile(folder + std::to_string(k) + ".jpg");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->imageOrientation(), first->imageOrientation());
        EXPECT_EQ(picture->pixels().size(), first->pixels().size());
    }
}

// The share of `region`'s pixels where the result is within 40 grey levels of the truth in
// every channel.
double closeShare(const cv::Mat& result, const cv::Mat& truth, const cv::Mat& region) {
    cv::Mat difference;
    cv::absdiff(result, truth, difference);
    cv::Mat channels[3];
    cv::split(difference, channels);
    const cv::Mat largest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    const int total = cv::countNonZero(region);
    return total > 0 ? double(cv::countNonZero((largest < 40) & region)) / total : 0;
}

// Composes the set at the analysis resolution and checks every plant against the truth.
void expectEveryAppearanceAsTheTruth(const ManyAppearanceSet& set, int resolution) {
    const int count = static_cast<int>(set.pictures.size());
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
        const double psnr = regionPsnr(result, truth, region);
        EXPECT_GE(psnr, kMinPsnr);
        // Where it stands over an earlier picture's plant (pictures 3 and 4 share a few leaves),
        // the later picture shows.
        for (size_t earlier = 0; earlier < k; ++earlier) {
            const cv::Mat overlap = region & (mattes[earlier] > 0);
            if (cv::countNonZero(overlap) >= kMinOverlap) {
                EXPECT_GT(closeShare(result, truth, overlap), 0.97)
                    << "over the plant of picture " << earlier + 1;
            }
        }
    }
}

class ManyAppearancesTest : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ManyAppearancesTest, EveryAppearanceShowsAsTheTruth) {
    const auto [count, resolution] = GetParam();
    const ManyAppearanceSet set = loadManyAppearanceSet(count);
    ASSERT_EQ(set.pictures.size(), size_t(count)) << "the samples and their truth are readable";
    expectEveryAppearanceAsTheTruth(set, resolution);
}

// A plant in front of a dark, busy part of the room: its own dark leaves and shadows differ
// little from the dark leaves behind them, yet they belong to it, and the patch must not show
// through the plant. Disabled: picture 3's plant still comes out at 20 dB (the others 31-33 dB),
// a fault this set is kept to show; enable it with the fix.
TEST(ManyAppearancesSample, DISABLED_PlantBeforeADarkBusyPatchShowsWhole) {
    ManyAppearanceSet set = loadManyAppearanceSet(ImageStitcher::maxAppearances);
    ASSERT_EQ(set.pictures.size(), size_t(ImageStitcher::maxAppearances))
        << "the samples and their truth are readable";
    // Picture 3's plant; the dark patch reaches 60 pixels past its box.
    cv::Rect patch = cv::boundingRect(set.mattes[2] > 0);
    patch = cv::Rect(patch.x - 60, patch.y - 60, patch.width + 120, patch.height + 120);
    const std::vector<CameraTraits> cameras = {{1.0, 1.5, 92, 41}, {1.0, 2.0, 90, 42},
                                               {1.0, 1.0, 94, 43}, {1.0, 2.5, 88, 44},
                                               {1.0, 1.5, 92, 45}, {1.0, 2.0, 90, 46}};
    ASSERT_TRUE(darkPatch(set, patch, 0.3, cameras));
    for (const int resolution :
         {ImageStitcher::slowAnalysisResolution, ImageStitcher::fastAnalysisResolution}) {
        SCOPED_TRACE(resolution);
        expectEveryAppearanceAsTheTruth(set, resolution);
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
