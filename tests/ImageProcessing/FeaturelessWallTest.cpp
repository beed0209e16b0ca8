// A hand-held set in front of a plain wall: no features to match, and a camera that turned as well
// as moved, so the intensities' shift is not clear either.

#include <gtest/gtest.h>

#include <array>

#include "ImageProcessing/CameraTraits.h"
#include "ImageProcessing/FeaturelessWall.h"
#include "ImageProcessing/Homography.h"
#include "ImageProcessing/ImageStitcher.h"
#include "common/Log.h"

namespace nembrix {
namespace {

const cv::Size kFrame(2000, 1500);
const cv::Point kLawn(400, 700), kOtherLawn(700, 700);

// The largest distance between the frame's corners projected by a and by b.
double cornerDistance(const cv::Mat& a, const cv::Mat& b) {
    const auto pa = projectCorners(kFrame, a), pb = projectCorners(kFrame, b);
    double largest = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
        largest = std::max(largest, cv::norm(pa[i] - pb[i]));
    }
    return largest;
}

struct WallSet {
    cv::Mat background, picture1, picture2;
    cv::Mat truth1, truth2;  // the homographies the engine should find
};

// The cameras of picture 1, picture 2 and the background: each its own exposure and noise.
using WallCameras = std::array<CameraTraits, 3>;

// Picture 2 turned by 1.1 degrees, shifted by (-31, 23) and scaled by 0.994; the background turned
// by 1.5 degrees and shifted by (-36, 33), each against picture 1. Each subject picture shows the
// plant at a place of its own. Without `cameras` the walls carry noise of 3 grey levels and the
// plants none; with them, each whole picture goes through its camera.
WallSet makeWallSet(bool withBackground, cv::Point picture2Lawn,
                    const WallCameras* cameras = nullptr) {
    const cv::Mat wall = featurelessWall(kLawn);
    const cv::Mat move2 = cameraMove(1.1, 0.994, -31, 23, kFrame);
    const cv::Mat moveBack = cameraMove(1.5, 1.0, -36, 33, kFrame);
    WallSet set;
    if (wall.empty()) {
        return set;
    }
    const auto view = [&](const cv::Mat& seen, const cv::Mat& move, uint64_t seed) {
        return cameras ? cleanWallView(seen, move, kFrame) : wallView(seen, move, kFrame, seed);
    };
    set.picture1 = view(wall, cv::Mat::eye(3, 3, CV_64F), 2);
    set.picture2 = view(picture2Lawn == kLawn ? wall : featurelessWall(picture2Lawn), move2, 3);
    if (!pasteSubject(set.picture1, {300, 500}) || !pasteSubject(set.picture2, {1300, 600})) {
        return WallSet();
    }
    if (cameras) {
        set.picture1 = throughCamera(set.picture1, (*cameras)[0]);
        set.picture2 = throughCamera(set.picture2, (*cameras)[1]);
    }
    if (withBackground) {
        set.background = cameras ? throughCamera(view(wall, moveBack, 1), (*cameras)[2])
                                 : wallView(wall, moveBack, kFrame, 1);
        set.truth1 = moveBack.inv();
        set.truth2 = moveBack.inv() * move2;
    } else {
        set.truth1 = cv::Mat::eye(3, 3, CV_64F);
        set.truth2 = move2;
    }
    return set;
}

// A wall set run through the engine at the slow analysis resolution, with the engine's log kept.
struct WallRun {
    WallRun(bool withBackground, cv::Point picture2Lawn, const WallCameras* cameras = nullptr)
        : set(makeWallSet(withBackground, picture2Lawn, cameras)) {
        stitcher.setAnalysisResolutionOverride(ImageStitcher::slowAnalysisResolution);
        samplesRead = !set.picture1.empty();
        processed = samplesRead && stitcher.process(nullptr, set.background, set.picture1,
                                                    set.picture2, cv::Mat(), cv::Mat(), false);
    }
    const WallSet set;
    ImageStitcher stitcher;
    ScopedLogCapture log;
    bool samplesRead = false, processed = false;
};

TEST(FeaturelessWall, TurnedHandHeldSetIsAlignedByItsIntensities) {
    for (const bool withBackground : {true, false}) {
        const WallRun run(withBackground, kLawn);
        ASSERT_TRUE(run.samplesRead) << "the samples are readable";
        ASSERT_TRUE(run.processed) << withBackground;
        const WallSet& set = run.set;
        const ImageStitcher& stitcher = run.stitcher;
        const ScopedLogCapture& log = run.log;
        // The few features lie on the subjects, which stand in different places.
        EXPECT_TRUE(log.contains("not enough feature points") ||
                    log.contains("Homography matrix is too distorted"))
            << withBackground;
        EXPECT_TRUE(log.contains("their alignment: it replaces the identity")) << withBackground;
        EXPECT_LT(cornerDistance(stitcher.homography2Full(), set.truth2), 2.0) << withBackground;
        if (withBackground) {
            EXPECT_LT(cornerDistance(stitcher.homography1Full(), set.truth1), 2.0);
        }
        // The analysis homographies are the same alignment at a quarter of the size.
        const cv::Mat quarter = (cv::Mat_<double>(3, 3) << 0.25, 0, 0, 0, 0.25, 0, 0, 0, 1);
        EXPECT_LT(
            cv::norm(quarter * stitcher.homography2Full() * quarter.inv() - stitcher.homography2(),
                     cv::NORM_INF),
            1e-9);
    }
}

// Phones' cameras: noise of 1 to 3 grey levels, exposures 5 % apart, their JPEG encoders. Noise
// caps how well two views of a smooth wall can agree, however well they are aligned.
const WallCameras kPhoneCameras[] = {
    {{{1.03, 2.0, 92, 21}, {0.96, 3.0, 90, 22}, {1.0, 1.0, 95, 23}}},
    {{{0.95, 3.0, 88, 31}, {1.05, 2.5, 93, 32}, {0.98, 3.0, 90, 33}}},
};

TEST(FeaturelessWall, PhoneCamerasSetIsAlignedByItsIntensities) {
    for (const WallCameras& cameras : kPhoneCameras) {
        for (const bool withBackground : {true, false}) {
            SCOPED_TRACE(testing::Message() << "noise " << cameras[0].noiseSigma << ", "
                                            << (withBackground ? "background" : "two-shot"));
            const WallRun run(withBackground, kLawn, &cameras);
            ASSERT_TRUE(run.samplesRead) << "the samples are readable";
            ASSERT_TRUE(run.processed);
            EXPECT_TRUE(run.log.contains("their alignment: it replaces the identity"));
            EXPECT_LT(cornerDistance(run.stitcher.homography2Full(), run.set.truth2), 2.0);
            if (withBackground) {
                EXPECT_LT(cornerDistance(run.stitcher.homography1Full(), run.set.truth1), 2.0);
            }
        }
    }
}

TEST(FeaturelessWall, UnrelatedWallThroughPhoneCamerasKeepsTheIdentity) {
    for (const WallCameras& cameras : kPhoneCameras) {
        for (const bool withBackground : {true, false}) {
            SCOPED_TRACE(withBackground ? "background" : "two-shot");
            const WallRun run(withBackground, kOtherLawn, &cameras);
            ASSERT_TRUE(run.samplesRead) << "the samples are readable";
            ASSERT_TRUE(run.processed);
            EXPECT_FALSE(run.log.contains("it replaces the identity"));
            EXPECT_EQ(cv::norm(run.stitcher.homography2Full(), identityHomography(), cv::NORM_INF),
                      0);
        }
    }
}

TEST(FeaturelessWall, UnrelatedWallKeepsTheIdentity) {
    for (const bool withBackground : {true, false}) {
        const WallRun run(withBackground, kOtherLawn);
        ASSERT_TRUE(run.samplesRead) << "the samples are readable";
        ASSERT_TRUE(run.processed) << withBackground;
        EXPECT_FALSE(run.log.contains("it replaces the identity")) << withBackground;
        EXPECT_EQ(cv::norm(run.stitcher.homography2Full(), identityHomography(), cv::NORM_INF), 0)
            << withBackground;
    }
}

}  // namespace
}  // namespace nembrix
