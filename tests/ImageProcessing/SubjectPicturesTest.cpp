// The engine with sets of two to five subject pictures and a background.

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <ostream>

#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/SceneChecks.h"
#include "ImageProcessing/SubjectPicturesScene.h"

namespace nembrix {
namespace {

// Drives the stitcher through synthetic scenes whose true composite is known and checks the
// layers, renders, progress and refusals that come back. Most tests build a scene, run analysis
// and finalisation through the helper below, then either render and compare with the truth or
// compare two renders byte for byte. Because rendered results are cropped, truth comparisons first
// search for the crop's offset. Finalisation runs only after processing has succeeded, and the
// restore tests must hand over the stored homographies before they restore.
bool composeSet(ImageStitcher& stitcher, const SubjectPicturesScene& scene,
                ProgressReceiver* receiver = nullptr) {
    stitcher.setAnalysisResolutionOverride(500);
    return stitcher.process(receiver, scene.background, scene.pictures, {}, false) &&
           stitcher.finalizeProcessing(150.0f, true, receiver);
}

// Size and type are compared first because cv::norm raises an error on matrices that differ in
// either. An infinity norm of 0 means that no element differs at all, so there is no tolerance
// here.
bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The parameter is the number of subject pictures in the set.
class SubjectPictures : public ::testing::TestWithParam<int> {};

// Every subject is shown as in the truth, with the layers and accessors of N pictures.
TEST_P(SubjectPictures, EverySubjectIsShown) {
    const int count = GetParam();
    const SubjectPicturesScene scene = makeSubjectPicturesScene(count);
    ImageStitcher stitcher;
    ASSERT_TRUE(composeSet(stitcher, scene));
    EXPECT_EQ(stitcher.appearanceCount(), count);
    const std::vector<cv::Mat> layers = stitcher.maskLayers();
    // Picture 1 is the base and has no layer of its own, so index 0 holds picture 2's layer and a
    // set of five gives four layers.
    ASSERT_EQ(static_cast<int>(layers.size()), count - 1);
    // Compares buffer addresses: the first layer has to be the very matrix maskFinal() gives, not
    // an equal copy.
    EXPECT_EQ(layers[0].data, stitcher.maskFinal().data);
    for (const cv::Mat& layer : layers) {
        EXPECT_EQ(layer.size(), stitcher.alignedSize());
        EXPECT_EQ(layer.type(), CV_8UC1);
    }
    // The accessors count pictures from 1, while the scene's vectors count from 0.
    for (int which = 1; which <= count; ++which) {
        EXPECT_FALSE(stitcher.subjectMask(which).empty()) << which;
        EXPECT_FALSE(stitcher.homography(which).empty()) << which;
        EXPECT_FALSE(stitcher.homographyFull(which).empty()) << which;
        EXPECT_EQ(stitcher.alignedPicture(which).size(), stitcher.alignedSize()) << which;
    }
    // One past the last picture has to give an empty matrix.
    EXPECT_TRUE(stitcher.subjectMask(count + 1).empty());
    EXPECT_TRUE(stitcher.alignedPicture(count + 1).empty());

    const cv::Mat result = stitcher.renderWithMasks(layers);
    ASSERT_EQ(result.type(), CV_8UC3);
    ASSERT_EQ(result.size(), stitcher.alignedSize());
    const cv::Mat truth = rgb(scene.truth);
    const cv::Point offset = findOffset(result, truth);
    for (int k = 0; k < count; ++k) {
        // The limit is a mean difference per channel in grey levels, which leaves room for the
        // noise added to the pictures and for resampling.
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
    // Copying a cv::Mat shares its pixels, so the clones here and in the loop below keep the
    // expected values independent of whatever the stitcher does to its buffers later.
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
        // Asking for an aligned picture after the release makes the stitcher supply it again, and
        // it has to equal the copy taken before.
        EXPECT_TRUE(sameBytes(first.alignedPicture(which), aligned[which - 1])) << which;
    }

    ImageStitcher reopened;
    reopened.setHomographies(analysis, full);
    ASSERT_TRUE(reopened.hasStoredData(masks));
    // The first argument only says that the set has a background; the background picture itself is
    // not handed over for a restore.
    ASSERT_TRUE(reopened.restore(true, scene.pictures, masks, false));
    EXPECT_EQ(reopened.appearanceCount(), count);
    ASSERT_TRUE(reopened.finalizeProcessing(150.0f, true));
    const std::vector<cv::Mat> firstLayers = first.maskLayers();
    const std::vector<cv::Mat> layers = reopened.maskLayers();
    ASSERT_EQ(layers.size(), firstLayers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        // Index 0 is layer 2, hence the + 2 in the message.
        EXPECT_TRUE(sameBytes(layers[i], firstLayers[i])) << "layer " << i + 2;
    }
    EXPECT_TRUE(sameBytes(reopened.renderWithMasks(layers), firstRender));
}

// Layer k of 255 with the layers above it 0 shows aligned picture k exactly, and renderWithMask
// replaces layer 2 only.
TEST_P(SubjectPictures, FullLayerShowsItsAlignedPictureExactly) {
    const int count = GetParam();
    const SubjectPicturesScene scene = makeSubjectPicturesScene(count);
    ImageStitcher stitcher;
    ASSERT_TRUE(composeSet(stitcher, scene));
    stitcher.releaseFullPictures();
    // These headers share the stitcher's pixel buffers, which is what lets the end of the test
    // compare addresses.
    const std::vector<cv::Mat> kept = stitcher.maskLayers();
    for (int shown = 2; shown <= count; ++shown) {
        std::vector<cv::Mat> layers;
        for (int k = 2; k <= count; ++k) {
            // One layer is full and the others are empty: with four pictures and picture 3 shown,
            // the layers for pictures 2, 3 and 4 are 0, 255, 0.
            layers.emplace_back(stitcher.alignedSize(), CV_8UC1, cv::Scalar(k == shown ? 255 : 0));
        }
        EXPECT_TRUE(sameBytes(stitcher.renderWithMasks(layers), stitcher.alignedPicture(shown)))
            << "picture " << shown;
    }
    std::vector<cv::Mat> layers = kept;
    // Assigning a new matrix swaps only this vector's header, so kept[0] and the stitcher's own
    // layer keep their pixels.
    layers[0] = cv::Mat(stitcher.alignedSize(), CV_8UC1, cv::Scalar(255));
    const cv::Mat expected = stitcher.renderWithMasks(layers).clone();
    EXPECT_TRUE(sameBytes(stitcher.renderWithMask(layers[0]), expected));
    // The kept layers are unchanged by either.
    const std::vector<cv::Mat> after = stitcher.maskLayers();
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(after[i].data, kept[i].data);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoToFive, SubjectPictures, ::testing::Values(2, 3, 4, 5));

// Records the fractions; asks the engine to stop when one at or above stopAt arrives.
class StoppingRecorder : public ProgressReceiver {
  public:
    void updateProgressFromEngine(float fraction) override {
        fractions.push_back(fraction);
        // Without a stitcher this only records. The default stopAt of 2 lies above the fractions a
        // job reports, so a stop needs both fields set. The fraction is stored before the stop is
        // asked for, so the one that triggered it is in the list.
        if (stitcher != nullptr && fraction >= stopAt) {
            stitcher->stopProcessing();
        }
    }
    std::vector<float> fractions;
    ImageStitcher* stitcher = nullptr;
    float stopAt = 2.0f;
};

TEST(SubjectPicturesProgress, StepsRiseWithinTheJobAndStopsAreHonouredBetweenPictures) {
    const SubjectPicturesScene scene = makeSubjectPicturesScene(5);
    StoppingRecorder progress;
    ImageStitcher stitcher;
    ASSERT_TRUE(composeSet(stitcher, scene, &progress));
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_GE(progress.fractions.front(), 0.05f);
    EXPECT_LE(progress.fractions.back(), 0.99f);
    // Equal neighbours pass: progress may stand still but not fall back.
    EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));

    // A stop asked for while one picture is being worked on ends the job before the next.
    for (float stopAt : {0.06f, 0.36f, 0.71f, 0.87f}) {
        StoppingRecorder stopping;
        ImageStitcher stopped;
        // The recorder has to point at the same stitcher that composeSet runs; both live for one
        // round of the loop.
        stopping.stitcher = &stopped;
        stopping.stopAt = stopAt;
        EXPECT_FALSE(composeSet(stopped, scene, &stopping)) << stopAt;
        EXPECT_TRUE(stopped.wasStopped()) << stopAt;
        ASSERT_FALSE(stopping.fractions.empty());
        // Allows a little progress after the request: a stop at 0.36 must see its last report
        // below 0.39.
        EXPECT_LT(stopping.fractions.back(), stopAt + 0.03f) << stopAt;
    }
}

// Subjects 2 and 3 share part of their place: there the later picture shows.
TEST(SubjectPicturesOverlap, TheLaterPictureWins) {
    // With three subjects on a 480 pixel wide scene, subject 2 is centred at x = 240 and subject 3
    // at 240 + 30 = 270. Each reaches 26 pixels to either side, so they share a strip up to 22
    // pixels wide.
    const SubjectPicturesScene scene = makeSubjectPicturesScene(3, true);
    cv::Mat shared;
    cv::bitwise_and(scene.subjects[1], scene.subjects[2], shared);
    ASSERT_GT(cv::countNonZero(shared), 500) << "the fixture's subjects overlap";
    ImageStitcher stitcher;
    ASSERT_TRUE(composeSet(stitcher, scene));
    const cv::Mat result = stitcher.renderWithMasks(stitcher.maskLayers());
    const cv::Mat truth = rgb(scene.truth);
    const cv::Point offset = findOffset(result, truth);
    // Subjects 1 and 3 are uncovered in the truth and are checked whole; subject 2 is checked
    // below, only where subject 3 leaves it visible.
    for (int k : {0, 2}) {
        EXPECT_LT(regionDifference(result, truth, scene.subjects[k], offset), 12) << k + 1;
    }
    cv::Mat secondOnly;
    // The masks hold just 0 and 255, so inverting the bits swaps inside and outside exactly.
    cv::bitwise_and(scene.subjects[1], ~scene.subjects[2], secondOnly);
    EXPECT_LT(regionDifference(result, truth, secondOnly, offset), 12);
}

// Sets the engine refuses, with nothing processed.
struct Refusal {
    const char* what;
    int pictures;
    bool background;
    // 0 hands over no masks; otherwise the number of blank masks passed along with the pictures.
    int masks;
    // Makes the last picture of the set narrower than the others.
    bool differentSize;
};

// GoogleTest prints parameters through this operator, so a failing case shows its description
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Refusal& refusal) {
    return out << refusal.what;
}

class SubjectPicturesRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SubjectPicturesRefusal, IsRefused) {
    const Refusal refusal = GetParam();
    const SubjectPicturesScene scene = makeSubjectPicturesScene(5, false, {160, 120});
    std::vector<cv::Mat> pictures = scene.pictures;
    // The scene has colours for five subjects only, so the sixth picture is a copy of the first.
    // The resize then cuts the list down to the number the case wants.
    pictures.push_back(scene.pictures[0].clone());
    pictures.resize(refusal.pictures);
    if (refusal.differentSize) {
        // Two columns are enough to break the rule that all pictures share one size: 158 instead
        // of 160.
        pictures.back() = pictures.back()(cv::Rect(0, 0, 158, 120)).clone();
    }
    const std::vector<cv::Mat> masks(refusal.masks, cv::Mat(60, 80, CV_8UC1, cv::Scalar(0)));
    ImageStitcher stitcher;
    stitcher.setAnalysisResolutionOverride(500);
    const cv::Mat background = refusal.background ? scene.background : cv::Mat();
    EXPECT_FALSE(stitcher.process(nullptr, background, pictures, masks, false));
    // A refused set must leave nothing behind that could be finalised or rendered.
    EXPECT_FALSE(stitcher.finalizeProcessing(150.0f, true));
    EXPECT_TRUE(stitcher.renderWithMasks(stitcher.maskLayers()).empty());
}

// Each row breaks one condition and keeps the others valid, so a failure points at a single check.
INSTANTIATE_TEST_SUITE_P(
    Sets, SubjectPicturesRefusal,
    ::testing::Values(Refusal{"one picture", 1, true, 0, false},
                      Refusal{"six pictures", 6, true, 0, false},
                      Refusal{"three without background", 3, false, 0, false},
                      Refusal{"five without background", 5, false, 0, false},
                      Refusal{"masks for another count", 4, true, 3, false},
                      Refusal{"picture 4 of another size", 4, true, 0, true},
                      Refusal{"picture 2 of another size", 2, true, 0, true}));

TEST(SubjectPicturesRestore, RefusedWithoutEveryStoredHomography) {
    const SubjectPicturesScene scene = makeSubjectPicturesScene(3, false, {160, 120});
    const std::vector<cv::Mat> masks(3, cv::Mat(60, 80, CV_8UC1, cv::Scalar(0)));
    const cv::Mat h = cv::Mat::eye(3, 3, CV_64F);
    ImageStitcher stitcher;
    // Three analysis homographies but only two full-size ones: the third picture's pair is
    // incomplete.
    stitcher.setHomographies({h, h, h}, {h, h});
    EXPECT_FALSE(stitcher.hasStoredData(masks));
    EXPECT_FALSE(stitcher.restore(true, scene.pictures, masks, false));
    stitcher.setHomographies({h, h, h}, {h, h, h});
    EXPECT_TRUE(stitcher.hasStoredData(masks));
    // This refusal must leave the stored homographies usable, since the next call restores with
    // them on the same stitcher.
    EXPECT_FALSE(stitcher.restore(false, scene.pictures, masks, false)) << "needs a background";
    EXPECT_TRUE(stitcher.restore(true, scene.pictures, masks, false));
    EXPECT_EQ(stitcher.appearanceCount(), 3);
}

}  // namespace
}  // namespace nembrix
