/*
 * Runs the stitching engine from analysis to rendered picture and checks what it promises to its
 * callers. A run is process(), which analyses the pictures or takes over stored masks, then
 * finalizeProcessing(), which warps and crops the full pictures and makes the final mask, then
 * renderWithMask(). The scene tests use a synthetic scene whose truth and subject masks are known;
 * the others feed small made-up pictures whose sizes and offsets can be computed by hand. Restored
 * records are compared pixel for pixel with the record they came from, and log messages show which
 * path the engine took.
 */
#include "ImageProcessing/ImageStitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/Homography.h"
#include "ImageProcessing/SceneChecks.h"
#include "ImageProcessing/SyntheticScene.h"
#include "common/Log.h"

namespace nembrix {
namespace {

// Records every fraction; can ask the engine to stop when a given one arrives.
class ProgressRecorder : public ProgressReceiver {
  public:
    // The fraction is stored before the stop is asked, so the one that triggers the stop is still
    // the last in the list.
    void updateProgressFromEngine(float fraction) override {
        fractions.push_back(fraction);
        if (stitcher && fraction >= stopAt) {
            stitcher->stopProcessing();
        }
    }
    // Compares with a small tolerance, since the fractions are floats computed elsewhere.
    bool reported(float fraction) const {
        return std::any_of(fractions.begin(), fractions.end(),
                           [&](float f) { return std::abs(f - fraction) < 1e-6f; });
    }
    std::vector<float> fractions;
    // While this is null the recorder just records and never asks for a stop.
    ImageStitcher* stitcher = nullptr;
    // Lies above the highest fraction reported, 0.99, so a stop needs an explicit lower value.
    float stopAt = 2.0f;
};

// Both subjects are shown as in the truth (small remaining error from noise and resampling),
// where the empty scene would differ a lot.
void expectBothSubjects(const cv::Mat& result, const SyntheticScene& scene) {
    // The truth is brought to three channels like the rendered result. The result is cropped, so
    // its offset within the truth has to be found before pixels of the two can be compared.
    const cv::Mat truth = rgb(scene.truth);
    const cv::Point offset = findOffset(result, truth);
    const cv::Mat empty = rgb(scene.background);
    for (const cv::Mat* subject : {&scene.subjectA, &scene.subjectB}) {
        const bool isA = subject == &scene.subjectA;
        cv::Mat differenceToEmpty;
        cv::absdiff(truth, empty, differenceToEmpty);
        // Guards the check below: if a subject hardly differed from the empty scene, a result
        // without it would pass too. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_GT(cv::mean(differenceToEmpty, *subject)[0], 60)
            << "the fixture's subjects stand out";
        // The limit of 12 is far below the 60 by which a missing subject would differ.
        EXPECT_LT(regionDifference(result, truth, *subject, offset), 12)
            << (isA ? "subject A" : "subject B") << " at offset " << offset;
    }
}

// The test framework builds a new fixture object for each test, so the scene and the stitcher
// start fresh and no state passes from one test to the next.
class ImageStitcherScene : public ::testing::Test {
  protected:
    // Fixes the analysis size, which would otherwise depend on the device model and change the
    // results.
    void SetUp() override { stitcher.setAnalysisResolutionOverride(500); }

    // Performs a whole run without stored masks. An empty background selects the two-picture mode.
    // If process() fails or is stopped, finalizeProcessing() is not called. The receiver goes to
    // both calls because each reports its own share of the progress.
    bool run(bool withBackground, ProgressReceiver* receiver = nullptr) {
        const cv::Mat background = withBackground ? scene.background : cv::Mat();
        return stitcher.process(receiver, background, scene.picture1, scene.picture2, cv::Mat(),
                                cv::Mat(), false) &&
               stitcher.finalizeProcessing(150.0f, true, receiver);
    }

    SyntheticScene scene = makeSyntheticScene();
    ImageStitcher stitcher;
};

TEST_F(ImageStitcherScene, BackgroundModeShowsBothSubjects) {
    ProgressRecorder progress;
    ASSERT_TRUE(run(true, &progress));
    EXPECT_TRUE(stitcher.featuresValid());
    // With a background both pictures are first aligned to it; here picture 2 is then turned into
    // picture 1's frame, so the result keeps picture 1's view.
    EXPECT_TRUE(stitcher.rotateToImage1());
    // The estimate matches the camera's movement of picture 2 within a pixel at the corners.
    const auto estimated = projectCorners(scene.picture2.size(), stitcher.homography2Full());
    const auto known = projectCorners(scene.picture2.size(), scene.homography2);
    for (size_t i = 0; i < known.size(); ++i) {
        // Both lists hold the corners in the same order, so equal indexes compare the same corner.
        EXPECT_LT(cv::norm(estimated[i] - known[i]), 1.0) << i;
    }
    const cv::Mat result = stitcher.renderWithMask(stitcher.maskFinal());
    ASSERT_EQ(result.type(), CV_8UC3);
    // The full pictures were cropped to their common area during finalizing, and the mask and the
    // render must have that same size.
    EXPECT_EQ(result.size(), stitcher.image1Full().size());
    EXPECT_EQ(stitcher.maskFinal().size(), result.size());
    expectBothSubjects(result, scene);

    // Every stage reports, each picture's detection and description on its own, and the
    // final steps reach the receiver too.
    const std::vector<float> expected{0.05f, 0.10f, 0.15f, 0.35f, 0.40f, 0.45f, 0.50f,
                                      0.60f, 0.65f, 0.70f, 0.75f, 0.80f, 0.85f, 0.90f,
                                      0.91f, 0.92f, 0.93f, 0.95f, 0.98f, 0.99f};
    // Stops the test on a different count, as the loop below indexes both lists.
    ASSERT_EQ(progress.fractions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(progress.fractions[i], expected[i]) << i;
    }
}

TEST_F(ImageStitcherScene, TwoShotModeOptionOneShowsBothSubjects) {
    ProgressRecorder progress;
    ASSERT_TRUE(run(false, &progress));
    EXPECT_FALSE(stitcher.rotateToImage1());
    // The steps 0.05 and 0.35 belong to the background picture, so they are missing here and 18 of
    // the 20 remain.
    EXPECT_FALSE(progress.reported(0.05f));
    EXPECT_FALSE(progress.reported(0.35f));
    EXPECT_TRUE(progress.reported(0.85f));

    cv::Mat sum;
    // The sum is made in 16 bits because an 8-bit sum saturates: 255 + 255 would read as 255 and
    // hide an overlap.
    cv::add(stitcher.mask1(), stitcher.mask2(), sum, cv::noArray(), CV_16U);
    double low = 0, high = 0;
    cv::minMaxLoc(sum, &low, &high);
    // Lowest and highest sum both 255 means the two masks complement each other at each pixel,
    // with no gap and no overlap.
    EXPECT_EQ(low, 255);
    EXPECT_EQ(high, 255);

    // Mind the numbering: argument 2 gives the mask called option 1 here, which is mask2 stretched
    // linearly from the analysis size to the size of the final mask.
    const cv::Mat option1 = stitcher.selectOptionMask(2);
    cv::Mat stretched;
    cv::resize(stitcher.mask2(), stretched, stitcher.maskFinal().size(), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(cv::norm(option1, stretched, cv::NORM_INF), 0);
    expectBothSubjects(stitcher.renderWithMask(option1), scene);

    // The other option swaps the placement: subject A is gone.
    const cv::Mat option2 = stitcher.renderWithMask(stitcher.selectOptionMask(1));
    const cv::Mat truth = rgb(scene.truth);
    // More than 40 levels of difference, against the limit of 12 for a subject that is shown.
    EXPECT_GT(regionDifference(option2, truth, scene.subjectA, findOffset(option2, truth)), 40);

    ASSERT_FALSE(stitcher.imageOption1().empty());
    EXPECT_EQ(stitcher.imageOption1().type(), CV_8UC3);
    EXPECT_EQ(stitcher.imageOption2().size(), stitcher.imageOption1().size());
}

TEST_F(ImageStitcherScene, StopRequestEndsProcessingAtTheNextProgressStep) {
    ProgressRecorder progress;
    // Without this pointer the recorder would ignore stopAt.
    progress.stitcher = &stitcher;
    progress.stopAt = 0.40f;
    ScopedLogCapture log;
    EXPECT_FALSE(stitcher.process(&progress, scene.background, scene.picture1, scene.picture2,
                                  cv::Mat(), cv::Mat(), false));
    EXPECT_TRUE(stitcher.wasStopped());
    // The stop is asked while 0.40 is being reported. The engine notices it at its next step,
    // 0.45, and ends before reporting that one.
    EXPECT_FLOAT_EQ(progress.fractions.back(), 0.40f);
    EXPECT_TRUE(log.contains("updateProgress: processing interrupted!"));
}

TEST_F(ImageStitcherScene, StopRequestDuringFinalizeFailsIt) {
    ASSERT_TRUE(stitcher.process(nullptr, scene.background, scene.picture1, scene.picture2,
                                 cv::Mat(), cv::Mat(), false));
    // The request comes between the two calls. Unlike process(), finalizeProcessing() does not
    // discard an earlier request, so it fails at its first progress step, even without a receiver.
    stitcher.stopProcessing();
    ScopedLogCapture log;
    EXPECT_FALSE(stitcher.finalizeProcessing(150.0f, true));
    EXPECT_TRUE(log.contains("updateProgress: processing interrupted!"));
}

TEST_F(ImageStitcherScene, StopRequestBeforeProcessHasNoEffect) {
    // process() drops a request made before it begins, so the run completes and the record does
    // not count as stopped.
    stitcher.stopProcessing();
    EXPECT_TRUE(run(false));
    EXPECT_FALSE(stitcher.wasStopped());
}

TEST_F(ImageStitcherScene, RestorePathReusesStoredMasksAndHomographies) {
    ASSERT_TRUE(run(false));
    // Deep copies, so the stored set and the expected pictures do not share buffers with the first
    // record.
    const cv::Mat mask1 = stitcher.mask1().clone(), mask2 = stitcher.mask2().clone();
    const cv::Mat h1 = stitcher.homography1().clone(), h2 = stitcher.homography2().clone();
    const cv::Mat h1Full = stitcher.homography1Full().clone();
    const cv::Mat h2Full = stitcher.homography2Full().clone();
    const cv::Mat finalMask = stitcher.maskFinal().clone();
    const cv::Mat rendered = stitcher.renderWithMask(finalMask).clone();

    ImageStitcher restored;
    restored.setAnalysisResolutionOverride(500);
    // With both masks given, process() computes no homographies; finalizeProcessing() uses the
    // ones set here.
    restored.setHomographies(h1, h2, h1Full, h2Full);
    ProgressRecorder progress;
    ASSERT_TRUE(restored.process(&progress, cv::Mat(), scene.picture1, scene.picture2, mask1, mask2,
                                 false));
    // No report and no analysis copies: the analysis was skipped altogether.
    EXPECT_TRUE(progress.fractions.empty());
    EXPECT_TRUE(restored.image1().empty());
    EXPECT_TRUE(restored.image2().empty());
    // Capturing starts after process(), so the messages checked below concern finalizing.
    ScopedLogCapture log;
    ASSERT_TRUE(restored.finalizeProcessing(150.0f, true));
    // The stored masks already are the chosen partition: no threshold, no new partition.
    EXPECT_FALSE(log.contains("otsu thresh"));
    EXPECT_FALSE(log.contains("blob detected"));
    // A maximum difference of 0 requires the restored mask, and below it the render, to match in
    // each pixel.
    EXPECT_EQ(cv::norm(restored.maskFinal(), finalMask, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(restored.renderWithMask(restored.maskFinal()), rendered, cv::NORM_INF), 0);

    // With only one stored mask the set is analysed again.
    ImageStitcher partial;
    partial.setAnalysisResolutionOverride(500);
    partial.setHomographies(h1, h2, h1Full, h2Full);
    ProgressRecorder partialProgress;
    ASSERT_TRUE(partial.process(&partialProgress, cv::Mat(), scene.picture1, scene.picture2,
                                cv::Mat(), mask2, false));
    // Reports arriving show that the stages ran, so a single stored mask does not count as a
    // stored set.
    EXPECT_FALSE(partialProgress.fractions.empty());
}

// Reopening a set for editing shows no option previews: a restored record makes them (and the
// analysis copies they come from) on first use, before its full pictures are released, and drops
// them unmade when cleared.
TEST_F(ImageStitcherScene, RestoredPreviewsAreMadeOnFirstUse) {
    ASSERT_TRUE(run(true));
    // Brings back the record of the first run. The flag true states the background mode, as
    // restore() takes no background picture. The pictures are clones, so the scene's own stay
    // untouched whatever the record does with them.
    const auto restore = [&](ImageStitcher& restored) {
        restored.setHomographies(stitcher.homography1(), stitcher.homography2(),
                                 stitcher.homography1Full(), stitcher.homography2Full());
        return restored.restore(true, scene.picture1.clone(), scene.picture2.clone(),
                                stitcher.mask1(), stitcher.mask2(), false) &&
               restored.finalizeProcessing(150.0f, true);
    };
    ImageStitcher asked;
    ASSERT_TRUE(restore(asked));
    // Has to be checked before the previews are asked for, because asking also creates these
    // analysis copies.
    EXPECT_TRUE(asked.image1().empty());
    EXPECT_TRUE(asked.image2().empty());
    const cv::Mat option1 = asked.imageOption1(), option2 = asked.imageOption2();
    ASSERT_FALSE(option1.empty());
    ASSERT_FALSE(option2.empty());
    EXPECT_EQ(option1.type(), CV_8UC3);
    // The analysis copies now exist, at the size of the stored masks.
    EXPECT_EQ(asked.image1().size(), stitcher.mask2().size());

    ImageStitcher released;
    ASSERT_TRUE(restore(released));
    // Releasing comes before the first request here. The previews need the full pictures, so they
    // are made at this point and must equal those made on demand.
    released.releaseFullPictures();
    EXPECT_EQ(cv::norm(released.imageOption1(), option1, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(released.imageOption2(), option2, cv::NORM_INF), 0);

    ImageStitcher cleared;
    ASSERT_TRUE(restore(cleared));
    // Clearing a record whose previews were never asked for leaves them empty, and a later request
    // does not bring them back.
    cleared.clear();
    EXPECT_TRUE(cleared.imageOption1().empty());
    EXPECT_TRUE(cleared.imageOption2().empty());
}

// Without a background the editor offers the two options, whose previews the option selector
// reads on the main thread: a restored record makes them while it is finalized.
TEST_F(ImageStitcherScene, RestoredPreviewsWithoutBackgroundAreMadeWhenFinalized) {
    ASSERT_TRUE(run(false));
    ImageStitcher restored;
    restored.setHomographies(stitcher.homography1(), stitcher.homography2(),
                             stitcher.homography1Full(), stitcher.homography2Full());
    ASSERT_TRUE(restored.restore(false, scene.picture1.clone(), scene.picture2.clone(),
                                 stitcher.mask1(), stitcher.mask2(), false));
    ASSERT_TRUE(restored.finalizeProcessing(150.0f, true));
    // No preview was requested in between, so the copies must come from finalizing itself. In the
    // background mode they would still be empty at this point.
    EXPECT_EQ(restored.image1().size(), stitcher.mask2().size());
    EXPECT_EQ(restored.image2().size(), stitcher.mask2().size());
}

TEST_F(ImageStitcherScene, RecomputingWithoutFullRunKeepsTheCroppedFrame) {
    ASSERT_TRUE(run(true));
    // The frame is already cropped here. Warping or cropping it again would shrink it or shift it
    // against the mask.
    const cv::Size cropped = stitcher.image1Full().size();
    // One capture spans both calls below, so a missing message is missing for both.
    ScopedLogCapture log;
    ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, false));
    EXPECT_FALSE(log.contains("warping images"));
    EXPECT_EQ(stitcher.image1Full().size(), cropped);
    // The full pictures are warped once: a second full run neither warps nor reports 0.90.
    ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, true));
    EXPECT_FALSE(log.contains("warping images"));
    // No receiver is passed, so the log is where the step would show.
    EXPECT_FALSE(log.contains("updateProgress 0.900000"));
    EXPECT_EQ(stitcher.image1Full().size(), cropped);
    EXPECT_EQ(stitcher.maskFinal().size(), cropped);
    EXPECT_FALSE(stitcher.renderWithMask(stitcher.maskFinal()).empty());
}

TEST_F(ImageStitcherScene, RendersNeverOverwriteAPictureACallerHolds) {
    ASSERT_TRUE(run(true));
    const cv::Size size = stitcher.maskFinal().size();
    const cv::Mat first = stitcher.renderWithMask(cv::Mat(size, CV_8UC1, cv::Scalar(0)));
    // Needs to be a clone: a plain cv::Mat copy shares the pixels and would change along with an
    // overwritten render.
    const cv::Mat firstCopy = first.clone();
    const cv::Mat second = stitcher.renderWithMask(cv::Mat(size, CV_8UC1, cv::Scalar(255)));
    // The first two renders are still held, so this one must find a third buffer instead of
    // reusing either.
    const cv::Mat third = stitcher.renderWithMask(cv::Mat(size, CV_8UC1, cv::Scalar(128)));
    EXPECT_EQ(cv::norm(first, firstCopy, cv::NORM_INF), 0);
    EXPECT_NE(first.data, second.data);
    EXPECT_NE(third.data, second.data);
    EXPECT_NE(third.data, first.data);
    // Rendering with a mask of the wrong size is refused.
    ScopedLogCapture log;
    EXPECT_TRUE(stitcher.renderWithMask(cv::Mat(3, 3, CV_8UC1, cv::Scalar(0))).empty());
}

// Renders after local changes of the mask redo only what the change reaches: whichever buffers
// callers hold meanwhile, each result is that of a fresh record rendering the same mask.
TEST_F(ImageStitcherScene, SuccessiveRendersEqualAFreshRecordsRender) {
    ASSERT_TRUE(run(true));
    cv::Mat mask = stitcher.maskFinal().clone();
    // Repeats the same run on a second record, which serves as the reference for each changed
    // mask.
    ImageStitcher fresh;
    fresh.setAnalysisResolutionOverride(500);
    ASSERT_TRUE(fresh.process(nullptr, scene.background, scene.picture1, scene.picture2, cv::Mat(),
                              cv::Mat(), false) &&
                fresh.finalizeProcessing(150.0f, true));
    std::vector<cv::Mat> held;
    // This variable holds the latest render in each round, so the engine can never count on that
    // buffer being free.
    cv::Mat previous = stitcher.renderWithMask(mask);
    for (int i = 0; i < 6; ++i) {
        const cv::Point from(20 + 60 * i, 30 + 20 * i), to(200 - 10 * i, 150 + 15 * i);
        // Strokes alternate between adding 255 and erasing to 0, and cross different parts of the
        // frame: round 0 runs from (20, 30) to (200, 150), round 5 from (320, 130) to (150, 225).
        // The smoothed edges also put values between 0 and 255 into the mask.
        cv::line(mask, from, to, cv::Scalar(i % 2 == 0 ? 255 : 0), 12, cv::LINE_AA);
        // Callers hold none, one or both render buffers between renders.
        if (i == 2 || i == 3) {
            // Round 2 keeps the render of round 1, and round 3 keeps that of round 2 as well, so
            // two older buffers are in use there. Round 4 lets them go.
            held.push_back(previous);
        } else {
            held.clear();
        }
        const cv::Mat rendered = stitcher.renderWithMask(mask);
        EXPECT_EQ(cv::norm(rendered, fresh.renderWithMask(mask.clone()), cv::NORM_INF), 0) << i;
        previous = rendered;
    }
}

// Once the full pictures are given back the pyramids stand in for them: the same pictures rebuilt,
// the same renders and a recomputed mask with the same previews.
TEST_F(ImageStitcherScene, ReleasedPicturesAreRebuiltAndTheMaskRecomputed) {
    ASSERT_TRUE(run(true));
    cv::Mat expected1, expected2;
    // The expected pictures are taken before the release and lose their fourth channel, because
    // alignedPicture() returns three.
    cv::cvtColor(stitcher.image1Full(), expected1, cv::COLOR_RGBA2RGB);
    cv::cvtColor(stitcher.image2Full(), expected2, cv::COLOR_RGBA2RGB);
    const cv::Mat render = stitcher.renderWithMask(stitcher.maskFinal()).clone();
    // Recomputes with 90 to get reference values for the same call after the release.
    ASSERT_TRUE(stitcher.finalizeProcessing(90.0f, false));
    const cv::Mat recomputedMask = stitcher.maskFinal().clone();
    const cv::Mat recomputedRender = stitcher.renderWithMask(recomputedMask).clone();
    const cv::Mat option1 = stitcher.imageOption1().clone();

    // Goes back to 150, the value the first render was made with, so the comparison after the
    // release is like with like.
    ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, false));
    stitcher.releaseFullPictures();
    EXPECT_TRUE(stitcher.image1Full().empty());
    EXPECT_EQ(stitcher.alignedSize(), expected1.size());
    EXPECT_EQ(cv::norm(stitcher.alignedPicture(1), expected1, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(stitcher.alignedPicture(2), expected2, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(stitcher.renderWithMask(stitcher.maskFinal()), render, cv::NORM_INF), 0);
    // Recomputing the mask still works without the full pictures, since false asks for no new full
    // run.
    ASSERT_TRUE(stitcher.finalizeProcessing(90.0f, false));
    EXPECT_EQ(cv::norm(stitcher.maskFinal(), recomputedMask, cv::NORM_INF), 0);
    EXPECT_EQ(
        cv::norm(stitcher.renderWithMask(stitcher.maskFinal()), recomputedRender, cv::NORM_INF), 0);
    // Both previews were made after a recomputation with 90, so they can be compared exactly.
    EXPECT_EQ(cv::norm(stitcher.imageOption1(), option1, cv::NORM_INF), 0);
}

// Pictures given back before the record was finalized are simply gone: nothing to rebuild, and
// finalizing is refused.
TEST_F(ImageStitcherScene, PicturesReleasedBeforeFinalizingAreGone) {
    ASSERT_TRUE(stitcher.process(nullptr, scene.background, scene.picture1, scene.picture2,
                                 cv::Mat(), cv::Mat(), false));
    // The pyramids that could stand in for the pictures do not exist until the record is
    // finalized, so nothing is left after this.
    stitcher.releaseFullPictures();
    EXPECT_TRUE(stitcher.alignedPicture(1).empty());
    ScopedLogCapture log;
    EXPECT_FALSE(stitcher.finalizeProcessing(150.0f, true));
    EXPECT_TRUE(log.contains("released"));
}

TEST_F(ImageStitcherScene, IdenticalPicturesAlignToTheIdentity) {
    // The clone has equal pixels in a buffer of its own, so the alignment cannot be settled by
    // comparing pointers.
    ASSERT_TRUE(stitcher.process(nullptr, cv::Mat(), scene.picture1, scene.picture1.clone(),
                                 cv::Mat(), cv::Mat(), false));
    // Separates a measured identity from the fallback: with too few features the homographies are
    // the identity too, but this flag is false. A measured one also carries rounding, hence a
    // tolerance instead of 0.
    EXPECT_TRUE(stitcher.featuresValid());
    EXPECT_LT(cv::norm(stitcher.homography2Full(), identityHomography(), cv::NORM_INF), 1e-3);
}

// A stored background-mode set of two random 400x300 pictures with constant 200x150 masks, taken
// through the restore path with the given homographies and finalized.
struct StoredSet {
    StoredSet() {
        // The upper bound is exclusive, so values run from 0 to 255. Random pixels make a
        // displacement by a single row or column show up in the comparisons.
        cv::randu(picture1, 0, 256);
        cv::randu(picture2, 0, 256);
    }
    // Both masks are non-empty, so process() takes the stored path and keeps the given
    // homographies. The first two are for the 200x150 analysis size, the last two for the 400x300
    // pictures.
    bool restore(const cv::Mat& h1, const cv::Mat& h2, const cv::Mat& h1Full,
                 const cv::Mat& h2Full) {
        const cv::Size analysis(200, 150);
        stitcher.setHomographies(h1, h2, h1Full, h2Full);
        return stitcher.process(nullptr, cv::Mat(full, CV_8UC4, cv::Scalar::all(1)), picture1,
                                picture2, cv::Mat(analysis, CV_8UC1, cv::Scalar(10)),
                                cv::Mat(analysis, CV_8UC1, cv::Scalar(40)), false) &&
               stitcher.finalizeProcessing(150.0f, true);
    }
    // Must stay declared before the pictures: members are initialized in order of declaration, and
    // theirs read this size.
    const cv::Size full{400, 300};
    cv::Mat picture1{full, CV_8UC4}, picture2{full, CV_8UC4};
    ImageStitcher stitcher;
};

TEST(ImageStitcher, StoredShiftCutsTheUncoveredRows) {
    // Picture 2 moved down by 30 full-size pixels, picture 1 in place. The top 30 rows leave the
    // pictures and the final mask; 270 rows remain.
    const cv::Mat shift = (cv::Mat_<double>(3, 3) << 1, 0, 0, 0, 1, 30, 0, 0, 1);
    // The masks are half as large as the pictures, so the same movement is 30 / 2 = 15 pixels
    // here.
    const cv::Mat analysisShift = (cv::Mat_<double>(3, 3) << 1, 0, 0, 0, 1, 15, 0, 0, 1);
    StoredSet set;
    ASSERT_TRUE(set.restore(identityHomography(), analysisShift, identityHomography(), shift));
    const ImageStitcher& stitcher = set.stitcher;
    const cv::Mat& picture1 = set.picture1;
    EXPECT_TRUE(stitcher.rotateToImage1());
    // 300 - 30 = 270 is even, so no further row is lost.
    EXPECT_EQ(stitcher.image1Full().size(), cv::Size(400, 270));
    EXPECT_EQ(stitcher.image2Full().size(), cv::Size(400, 270));
    EXPECT_EQ(stitcher.maskFinal().size(), cv::Size(400, 270));
    // Picture 1 stays in place (its frame is the result's): its row 30 is the first row kept.
    EXPECT_EQ(cv::norm(stitcher.image1Full().row(0), picture1.row(30), cv::NORM_INF), 0);
}

TEST(ImageStitcher, WithoutRotationBothPicturesMoveIntoTheBackgroundsFrame) {
    // Picture 1 lies 20 full-size pixels to the right in the background's frame; picture 2's
    // homography shrinks it below half, so turning picture 2 into picture 1's frame is too
    // distorted. Each picture is warped with its own homography and both are cut to the area
    // they share: columns 20 to 180, rows 0 to 135 (134, even).
    const cv::Mat h1Full = (cv::Mat_<double>(3, 3) << 1, 0, 20, 0, 1, 0, 0, 0, 1);
    const cv::Mat h1 = (cv::Mat_<double>(3, 3) << 1, 0, 10, 0, 1, 0, 0, 0, 1);
    // A factor of 0.45 gives the ratio 1 / 0.45 = 2.22, above the limit of 2. A pure scale about
    // the origin has the same matrix at both sizes, so it serves for the analysis and the full
    // pictures.
    const cv::Mat h2 = (cv::Mat_<double>(3, 3) << 0.45, 0, 0, 0, 0.45, 0, 0, 0, 1);
    StoredSet set;
    ScopedLogCapture log;
    ASSERT_TRUE(set.restore(h1, h2, h1Full, h2));
    const ImageStitcher& stitcher = set.stitcher;
    const cv::Size full = set.full;
    const cv::Mat &picture1 = set.picture1, &picture2 = set.picture2;
    EXPECT_FALSE(stitcher.rotateToImage1());
    EXPECT_TRUE(log.contains("Rotated Homography matrix is too distorted"));
    // Picture 2 covers 400 * 0.45 = 180 columns and 300 * 0.45 = 135 rows. From column 20 on, 160
    // columns remain, and 135 rows round down to 134.
    const cv::Rect kept(20, 0, 160, 134);
    ASSERT_EQ(stitcher.image1Full().size(), kept.size());
    ASSERT_EQ(stitcher.image2Full().size(), kept.size());
    EXPECT_EQ(stitcher.maskFinal().size(), kept.size());
    // Picture 1 moved right by 20: the crop starts with its own first column.
    EXPECT_EQ(
        cv::norm(stitcher.image1Full(), picture1(cv::Rect(cv::Point(), kept.size())), cv::NORM_INF),
        0);
    cv::Mat warped2;
    // The same interpolation and border settings as the engine's are needed here, as the
    // comparison allows no difference at all.
    cv::warpPerspective(picture2, warped2, h2, full, cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
    EXPECT_EQ(cv::norm(stitcher.image2Full(), warped2(kept), cv::NORM_INF), 0);
}

TEST(ImageStitcher, DamagedStoredDataIsRefusedNotRead) {
    const cv::Mat picture(60, 80, CV_8UC4, cv::Scalar(10, 20, 30, 0));
    const cv::Mat mask(30, 40, CV_8UC1, cv::Scalar(0));
    const cv::Mat nan = (cv::Mat_<double>(3, 3) << NAN, 0, 0, 0, 1, 0, 0, 0, 1);
    const cv::Mat eye = identityHomography();
    struct Case {
        const char* name;
        cv::Mat picture2, mask1, h2Full;
        const char* log;
    };
    // Each case damages one thing and leaves the rest valid, so the expected message names the
    // check that refused it.
    const Case cases[] = {
        {"masks of different sizes", picture, cv::Mat(31, 40, CV_8UC1, cv::Scalar(0)), eye,
         "analysis masks or homographies are invalid!"},
        {"colour mask", picture, cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(0)), eye,
         "analysis masks or homographies are invalid!"},
        {"not finite", picture, mask, nan, "homography matrices are invalid!"},
        {"pictures of different sizes", cv::Mat(61, 80, CV_8UC4), mask, eye,
         "Images must have the same size!"},
    };
    for (const auto& c : cases) {
        ImageStitcher stitcher;
        stitcher.setHomographies(eye, eye, eye, c.h2Full);
        // Stored data passes through process() even when damaged, including pictures of different
        // sizes; the refusal comes from finalizeProcessing().
        ASSERT_TRUE(
            stitcher.process(nullptr, cv::Mat(), picture, c.picture2, c.mask1, mask, false));
        ScopedLogCapture log;
        EXPECT_FALSE(stitcher.finalizeProcessing(150.0f, true)) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name;
    }
}

TEST(ImageStitcher, MissingPictureOrDifferentSizesFail) {
    ImageStitcher stitcher;
    stitcher.setAnalysisResolutionOverride(500);
    const cv::Mat picture(60, 80, CV_8UC4, cv::Scalar(10, 20, 30, 0));
    ScopedLogCapture log;
    EXPECT_FALSE(
        stitcher.process(nullptr, cv::Mat(), picture, cv::Mat(), cv::Mat(), cv::Mat(), false));
    // A missing picture fails silently, unlike the size mismatches below.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(stitcher.process(nullptr, cv::Mat(), picture, cv::Mat(60, 81, CV_8UC4), cv::Mat(),
                                  cv::Mat(), false));
    EXPECT_TRUE(log.contains("Images must have the same size!"));
    // Both mismatches log the same text, so the first message has to go before the background's
    // can be tested.
    log.clear();
    EXPECT_FALSE(stitcher.process(nullptr, cv::Mat(59, 80, CV_8UC4), picture, picture, cv::Mat(),
                                  cv::Mat(), false));
    EXPECT_TRUE(log.contains("Images must have the same size!"));
}

TEST(ImageStitcher, FinalizeNeedsHomographiesAndASize) {
    ImageStitcher stitcher;
    ScopedLogCapture log;
    // A new record has no homographies, and this is refused before the size is looked at. Once
    // they are set, the missing size is the next obstacle.
    EXPECT_FALSE(stitcher.finalizeProcessing(150.0f, true));
    EXPECT_TRUE(log.contains("homography matrices are invalid!"));
    stitcher.setHomographies(identityHomography(), identityHomography(), identityHomography(),
                             identityHomography());
    EXPECT_FALSE(stitcher.finalizeProcessing(150.0f, true));
    EXPECT_TRUE(log.contains("_fullImageSize is invalid!"));
    // Without a finalized set, rendering and choosing an option return empty matrices instead of
    // failing hard.
    EXPECT_TRUE(stitcher.renderWithMask(cv::Mat(4, 4, CV_8UC1)).empty());
    EXPECT_TRUE(stitcher.selectOptionMask(2).empty());
}

TEST(ImageStitcher, FeaturelessPicturesFallBackToIdentity) {
    struct Case {
        const char* name;
        cv::Mat picture1, picture2;
    };
    // The flat pair differs by one level in one channel, and its odd width of 121 also exercises
    // the rounding at the end. The 1x1 pair is the smallest picture possible, and the last pair
    // lacks the fourth channel.
    const Case cases[] = {
        {"flat", cv::Mat(90, 121, CV_8UC4, cv::Scalar(120, 130, 140, 0)),
         cv::Mat(90, 121, CV_8UC4, cv::Scalar(120, 130, 141, 0))},
        {"black", cv::Mat(90, 120, CV_8UC4, cv::Scalar::all(0)),
         cv::Mat(90, 120, CV_8UC4, cv::Scalar::all(0))},
        {"1x1", cv::Mat(1, 1, CV_8UC4, cv::Scalar(1, 2, 3, 0)),
         cv::Mat(1, 1, CV_8UC4, cv::Scalar(200, 2, 3, 0))},
        {"three channels", cv::Mat(90, 120, CV_8UC3, cv::Scalar(9, 9, 9)),
         cv::Mat(90, 120, CV_8UC3, cv::Scalar(9, 9, 9))},
    };
    for (const auto& c : cases) {
        for (bool withBackground : {false, true}) {
            ImageStitcher stitcher;
            stitcher.setAnalysisResolutionOverride(500);
            ScopedLogCapture log;
            ASSERT_TRUE(stitcher.process(nullptr, withBackground ? c.picture1 : cv::Mat(),
                                         c.picture1, c.picture2, cv::Mat(), cv::Mat(), false))
                << c.name;
            EXPECT_TRUE(log.contains("not enough feature points - we will use identity homography"))
                << c.name;
            EXPECT_FALSE(stitcher.featuresValid());
            for (const cv::Mat* h : {&stitcher.homography1(), &stitcher.homography2(),
                                     &stitcher.homography1Full(), &stitcher.homography2Full()}) {
                // Compared with exactly 0, because the fallback sets the identity instead of
                // estimating it.
                EXPECT_EQ(cv::norm(*h, identityHomography(), cv::NORM_INF), 0) << c.name;
            }
            ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, true)) << c.name;
            if (!withBackground) {
                stitcher.selectOptionMask(2);
            }
            const cv::Mat result = stitcher.renderWithMask(stitcher.maskFinal());
            ASSERT_FALSE(result.empty()) << c.name;
            // Identity: the whole frame, each side rounded down to an even number (a 1-pixel
            // side cannot be cropped to 0 and stays).
            const auto even = [](int side) { return side > 1 ? side & ~1 : side; };
            // For the flat pair 121x90 becomes 120x90, while the 1x1 picture keeps its size.
            EXPECT_EQ(result.size(), cv::Size(even(c.picture1.cols), even(c.picture1.rows)))
                << c.name;
        }
    }
}

TEST(ImageStitcher, AnalysisSizeHalvesUntilTheResolutionIsReached) {
    struct Case {
        int resolution;
        cv::Size full, analysis;
    };
    // A width equal to the resolution is kept. Above it both sides are halved, rounding down,
    // until it fits: 1632 goes to 816 and then 408 for 500, but stops at 816 for 1000, and 501
    // drops to 250.
    const Case cases[] = {
        {500, {500, 20}, {500, 20}},      {500, {501, 20}, {250, 10}},
        {1000, {1001, 40}, {500, 20}},    {500, {1632, 1224}, {408, 306}},
        {1000, {1632, 1224}, {816, 612}},
    };
    for (const auto& c : cases) {
        ImageStitcher stitcher;
        stitcher.setAnalysisResolutionOverride(c.resolution);
        const cv::Mat picture(c.full, CV_8UC4, cv::Scalar(50, 60, 70, 0));
        ASSERT_TRUE(
            stitcher.process(nullptr, cv::Mat(), picture, picture, cv::Mat(), cv::Mat(), false));
        // The first picture kept for analysis is the reduced one, while fullImageSize() still
        // gives the input's size.
        EXPECT_EQ(stitcher.image1().size(), c.analysis) << c.full;
        EXPECT_EQ(stitcher.fullImageSize(), c.full);
    }
}

TEST(ImageStitcher, DeviceSpeedFromTheModelString) {
    ScopedLogCapture log;
    for (const char* fast : {"iPhone4,1", "iPhone5,1", "iPhone5,2"}) {
        EXPECT_TRUE(isFastDevice(fast)) << fast;
    }
    EXPECT_TRUE(log.contains("isFastDevice: YES"));
    // The model is matched more closely than by its family: iPhone5,3 is slow although iPhone5,2
    // is fast. Unknown and empty names count as slow.
    for (const char* slow : {"iPhone5,3", "iPhone4", "x86_64", ""}) {
        EXPECT_FALSE(isFastDevice(slow)) << slow;
    }
    EXPECT_TRUE(log.contains("isFastDevice: NO"));

    // Without an override the engine asks the device: a configured fast model analyses at 1000.
    ::setenv("NEMBRIX_HARDWARE_MODEL", "iPhone5,2", 1);
    ImageStitcher stitcher;
    // At 30x20 the picture is below either resolution and is never reduced, so the choice is read
    // from analysisResolution() and not from a size.
    const cv::Mat picture(20, 30, CV_8UC4, cv::Scalar::all(9));
    stitcher.process(nullptr, cv::Mat(), picture, picture, cv::Mat(), cv::Mat(), false);
    EXPECT_EQ(stitcher.analysisResolution(), ImageStitcher::fastAnalysisResolution);
    ::setenv("NEMBRIX_HARDWARE_MODEL", "x86_64", 1);
    // The same record is used again, so the model must be asked anew on each run and not
    // remembered from the first.
    stitcher.process(nullptr, cv::Mat(), picture, picture, cv::Mat(), cv::Mat(), false);
    EXPECT_EQ(stitcher.analysisResolution(), ImageStitcher::slowAnalysisResolution);
    ::unsetenv("NEMBRIX_HARDWARE_MODEL");
}

}  // namespace
}  // namespace nembrix
