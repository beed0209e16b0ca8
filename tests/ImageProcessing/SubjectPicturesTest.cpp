// The engine with sets of two to five subject pictures and a background.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/SceneChecks.h"
#include "ImageProcessing/SubjectPicturesScene.h"

namespace nembrix {
namespace {

bool composeSet(ImageStitcher& stitcher, const SubjectPicturesScene& scene,
                ProgressReceiver* receiver = nullptr) {
    stitcher.setAnalysisResolutionOverride(500);
    return stitcher.process(receiver, scene.background, scene.pictures, {}, false) &&
           stitcher.finalizeProcessing(150.0f, true, receiver);
}

bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class SubjectPictures : public ::testing::TestWithParam<int> {};

// Every subject is shown as in the truth, with the layers and accessors of N pictures.
TEST_P(SubjectPictures, EverySubjectIsShown) {
    const int count = GetParam();
    const SubjectPicturesScene scene = makeSubjectPicturesScene(count);
    ImageStitcher stitcher;
    ASSERT_TRUE(composeSet(stitcher, scene));
    EXPECT_EQ(stitcher.appearanceCount(), count);
    const std::vector<cv::Mat> layers = stitcher.maskLayers();
    ASSERT_EQ(static_cast<int>(layers.size()), count - 1);
    EXPECT_EQ(layers[0].data, stitcher.maskFinal().data);
    for (const cv::Mat& layer : layers) {
        EXPECT_EQ(layer.size(), stitcher.alignedSize());
        EXPECT_EQ(layer.type(), CV_8UC1);
    }
    for (int which = 1; which <= count; ++which) {
        EXPECT_FALSE(stitcher.subjectMask(which).empty()) << which;
        EXPECT_FALSE(stitcher.homography(which).empty()) << which;
        EXPECT_FALSE(stitcher.homographyFull(which).empty()) << which;
        EXPECT_EQ(stitcher.alignedPicture(which).size(), stitcher.alignedSize()) << which;
    }
    EXPECT_TRUE(stitcher.subjectMask(count + 1).empty());
    EXPECT_TRUE(stitcher.alignedPicture(count + 1).empty());

    const cv::Mat result = stitcher.renderWithMasks(layers);
    ASSERT_EQ(result.type(), CV_8UC3);
    ASSERT_EQ(result.size(), stitcher.alignedSize());
    const cv::Mat truth = rgb(scene.truth);
    const cv::Point offset = findOffset(result, truth);
    for (int k = 0; k < count; ++k) {
        EXPECT_LT(regionDifference(result, truth, scene.subjects[k], offset), 12)
            << "subject " << k + 1 << " of " << count;
    }
}

// A stored set (its difference masks and 2N homographies) reopens without analysis to the same
// layers and the same render, and the pictures given back rebuild exactly from the pyramids.
TEST_P(SubjectPictures, RestoreRendersTheSameAndReleasedPicturesRebuild) {
    const int count = GetParam();
    const SubjectPicturesScene scene = makeSubjectPicturesScene(count);
    ImageStitcher first;
    ASSERT_TRUE(composeSet(first, scene));
    const cv::Mat firstRender = first.renderWithMasks(first.maskLayers()).clone();
    std::vector<cv::Mat> masks, analysis, full, aligned;
    for (int which = 1; which <= count; ++which) {
        masks.push_back(first.subjectMask(which).clone());
        analysis.push_back(first.homography(which).clone());
        full.push_back(first.homographyFull(which).clone());
        aligned.push_back(first.alignedPicture(which).clone());
    }
    first.releaseFullPictures();
    for (int which = 1; which <= count; ++which) {
        EXPECT_TRUE(sameBytes(first.alignedPicture(which), aligned[which - 1])) << which;
    }

    ImageStitcher reopened;
    reopened.setHomographies(analysis, full);
    ASSERT_TRUE(reopened.hasStoredData(masks));
    ASSERT_TRUE(reopened.restore(true, scene.pictures, masks, false));
    EXPECT_EQ(reopened.appearanceCount(), count);
    ASSERT_TRUE(reopened.finalizeProcessing(150.0f, true));
    const std::vector<cv::Mat> firstLayers = first.maskLayers();
    const std::vector<cv::Mat> layers = reopened.maskLayers();
    ASSERT_EQ(layers.size(), firstLayers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_TRUE(sameBytes(layers[i], firstLayers[i])) << "layer " << i + 2;
    }
    EXPECT_TRUE(sameBytes(reopened.renderWithMasks(layers), firstRender));
}

INSTANTIATE_TEST_SUITE_P(TwoToFive, SubjectPictures, ::testing::Values(2, 3, 4, 5));

}  // namespace
}  // namespace nembrix
