#include "ImageProcessing/AlignmentStages.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ImageProcessing/Homography.h"
#include "ImageProcessing/ImageStitcher.h"
#include "common/Log.h"

namespace nembrix {
namespace {

cv::Mat translation(double x, double y) {
    return (cv::Mat_<double>(3, 3) << 1, 0, x, 0, 1, y, 0, 0, 1);
}

cv::Mat rotation(double degrees, double x = 0, double y = 0) {
    const double a = degrees * CV_PI / 180;
    return (cv::Mat_<double>(3, 3) << std::cos(a), -std::sin(a), x, std::sin(a), std::cos(a), y, 0,
            0, 1);
}

HomographyPair pairOf(const cv::Mat& h1, const cv::Mat& h2) {
    HomographyPair pair;
    pair.homography1 = h1;
    pair.homography2 = h2;
    return pair;
}

TEST(AlignmentStages, PairMustLeaveHalfTheFrameAfterTheCrop) {
    const cv::Size size(400, 300);
    struct Case {
        const char* name;
        cv::Mat h1, h2;
        bool backgroundMode, acceptable;
    };
    const Case cases[] = {
        {"identity", identityHomography(), identityHomography(), true, true},
        {"picture 2 moved by 40 %", identityHomography(), translation(160, 0), true, true},
        {"picture 2 moved by 60 %", identityHomography(), translation(240, 0), true, false},
        {"both moved apart, 40 % left", translation(-120, 0), translation(120, 0), true, false},
        {"down by 55 %", identityHomography(), translation(0, 165), true, false},
        // Two-shot mode crops with the homography and its inverse: a move loses twice its size.
        {"two-shot, moved by 20 %", translation(80, 0), translation(80, 0), false, true},
        {"two-shot, moved by 30 %", translation(120, 0), translation(120, 0), false, false},
        // Each homography acceptable on its own is not enough...
        {"sliver", identityHomography(), translation(300, 200), true, false},
        // ...and a homography that is not acceptable fails whatever the area.
        {"turned by 30 degrees", identityHomography(), rotation(30), true, false},
    };
    for (const auto& c : cases) {
        ScopedLogCapture log;
        EXPECT_EQ(isPairAcceptable(size, pairOf(c.h1, c.h2), c.backgroundMode), c.acceptable)
            << c.name;
    }
}

// Pictures warped as the engine warps them (cubic, black outside) and cropped to their common
// area show no pixel of the black outside, not even blended into an edge.
TEST(AlignmentStages, CropKeepsNoPixelBlendedWithTheUncoveredOutside) {
    const cv::Size size(240, 180);
    struct Case {
        const char* name;
        cv::Mat h1, h2;
        cv::Size minimum;  // the crop keeps at least this much
    };
    const Case cases[] = {
        {"whole-pixel shift", identityHomography(), translation(0, 30), {240, 150}},
        {"fractional shift", identityHomography(), translation(3.4, 30.5), {230, 144}},
        {"both fractional", translation(-2.7, 1.2), translation(1.5, -3.6), {230, 170}},
        {"turned", identityHomography(), rotation(1.0, 2, -1), {224, 164}},
        {"scaled and turned",
         translation(0.3, 0.3),
         (cv::Mat_<double>(3, 3) << 1.02, 0.01, -3.3, -0.012, 1.01, 2.2, 0, 0, 1),
         {224, 164}},
    };
    const cv::Mat picture(size, CV_8UC1, cv::Scalar(200));
    for (const auto& c : cases) {
        ScopedLogCapture log;
        for (const cv::Mat* h : {&c.h1, &c.h2}) {
            cv::Mat warped;
            cv::warpPerspective(picture, warped, *h, size, cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS,
                                cv::BORDER_CONSTANT, cv::Scalar::all(0));
            const cv::Mat cropped = cropToCommonArea(warped, c.h1, c.h2);
            double low = 0, high = 0;
            cv::minMaxLoc(cropped, &low, &high);
            EXPECT_GE(low, 197) << c.name;
            EXPECT_GE(cropped.cols, c.minimum.width) << c.name;
            EXPECT_GE(cropped.rows, c.minimum.height) << c.name;
            EXPECT_EQ(cropped.cols % 2, 0) << c.name;
            EXPECT_EQ(cropped.rows % 2, 0) << c.name;
        }
    }
}

TEST(AlignmentStages, DistortedFullEstimateFallsBackToIdentityEverywhere) {
    const cv::Size full(800, 600);
    const Alignment estimated{pairOf(translation(2, 1), translation(-3, 2)),
                              pairOf(translation(8, 4), translation(-12, 8)), true};
    {
        ScopedLogCapture log;
        const Alignment kept = checkedFullAlignment(estimated, full, true);
        EXPECT_TRUE(kept.featuresValid);
        EXPECT_EQ(cv::norm(kept.full.homography2, translation(-12, 8), cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(kept.analysis.homography1, translation(2, 1), cv::NORM_INF), 0);
        EXPECT_FALSE(log.contains("too distorted"));
    }
    // The full-size estimate of picture 1 (background mode) or of picture 2 shrinks the picture
    // to a third: all four homographies become the identity.
    const cv::Mat shrink = (cv::Mat_<double>(3, 3) << 0.33, 0, 0, 0, 0.33, 0, 0, 0, 1);
    for (const bool first : {true, false}) {
        Alignment distorted = estimated;
        (first ? distorted.full.homography1 : distorted.full.homography2) = shrink;
        ScopedLogCapture log;
        const Alignment checked = checkedFullAlignment(distorted, full, true);
        EXPECT_FALSE(checked.featuresValid) << first;
        for (const cv::Mat* h : {&checked.analysis.homography1, &checked.analysis.homography2,
                                 &checked.full.homography1, &checked.full.homography2}) {
            EXPECT_EQ(cv::norm(*h, identityHomography(), cv::NORM_INF), 0) << first;
        }
        EXPECT_TRUE(
            log.contains("Homography matrix is too distorted. We will use identity homography"));
    }
    // Two-shot mode reads picture 2's estimate only.
    Alignment twoShot = estimated;
    twoShot.full.homography1 = shrink;
    ScopedLogCapture log;
    EXPECT_TRUE(checkedFullAlignment(twoShot, full, false).featuresValid);
}

// A plain wall: a faint smooth shading, nothing a feature detector holds on to.
cv::Mat plainWall(cv::Size size, uint64_t seed) {
    cv::Mat noise(size / 8, CV_32F);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 1);
    cv::Mat smooth;
    cv::resize(noise, smooth, size, 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(smooth, smooth, cv::Size(0, 0), 12);
    cv::normalize(smooth, smooth, 110, 150, cv::NORM_MINMAX);
    cv::Mat grey;
    smooth.convertTo(grey, CV_8U);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2RGBA);
    return colour;
}

TEST(AlignmentStages, LowTextureSceneShiftedBy40PixelsIsAlignedByItsIntensities) {
    const cv::Size size(480, 360);
    const cv::Mat wall = plainWall(cv::Size(560, 360), 5);
    // Picture 1 sees the wall from x = 40, picture 2 (the camera moved left) from x = 0; each
    // with a subject of its own.
    cv::Mat picture1 = wall(cv::Rect(40, 0, 480, 360)).clone();
    cv::Mat picture2 = wall(cv::Rect(0, 0, 480, 360)).clone();
    cv::rectangle(picture1, cv::Rect(100, 120, 40, 120), cv::Scalar(200, 40, 40, 0), cv::FILLED);
    cv::rectangle(picture2, cv::Rect(330, 110, 40, 120), cv::Scalar(40, 40, 200, 0), cv::FILLED);

    ImageStitcher stitcher;
    stitcher.setAnalysisResolutionOverride(500);
    ScopedLogCapture log;
    ASSERT_TRUE(
        stitcher.process(nullptr, cv::Mat(), picture1, picture2, cv::Mat(), cv::Mat(), false));
    EXPECT_TRUE(log.contains("not enough feature points"));
    // Picture 2's x = 40 + c shows what picture 1 shows at c.
    for (const cv::Mat* h : {&stitcher.homography2(), &stitcher.homography2Full()}) {
        EXPECT_NEAR(h->at<double>(0, 2), -40, 1);
        EXPECT_NEAR(h->at<double>(1, 2), 0, 1);
        // A move without turn or scale (the intensities' affine fit refines the shift).
        EXPECT_NEAR(h->at<double>(0, 0), 1, 1e-3);
        EXPECT_NEAR(h->at<double>(1, 0), 0, 1e-3);
    }
    ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, true));
    // The wall lines up: picture 2 warped into picture 1's frame matches it where neither
    // subject stands.
    const cv::Mat aligned1 = stitcher.image1Full(), aligned2 = stitcher.image2Full();
    cv::Mat difference;
    cv::absdiff(aligned1, aligned2, difference);
    cv::Mat grey;
    cv::cvtColor(difference, grey, cv::COLOR_RGBA2GRAY);
    EXPECT_LT(cv::mean(grey(cv::Rect(150, 10, 120, 80)))[0], 2);

    // Two walls with nothing in common keep the identity.
    ImageStitcher unrelated;
    unrelated.setAnalysisResolutionOverride(500);
    log.clear();
    const cv::Mat other = plainWall(size, 77);
    ASSERT_TRUE(
        unrelated.process(nullptr, cv::Mat(), picture1, other, cv::Mat(), cv::Mat(), false));
    EXPECT_TRUE(log.contains("not enough feature points - we will use identity homography"));
    EXPECT_EQ(cv::norm(unrelated.homography2Full(), identityHomography(), cv::NORM_INF), 0);
}

// Any four correspondences fit some homography exactly: an estimate must rest on more of them.
TEST(AlignmentStages, EstimateRestsOnMoreThanTheFourPointsAnyHomographyFits) {
    struct Case {
        int inliers1, inliers2;
        bool backgroundMode, trusted;
    };
    const Case cases[] = {
        {0, 4, false, false}, {0, 7, false, false}, {0, 8, false, true}, {30, 30, true, true},
        {7, 30, true, false}, {30, 7, true, false}, {8, 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inliers1 << " and " << c.inliers2 << " inliers, "
                                        << (c.backgroundMode ? "background" : "two-shot"));
        HomographyPair pair = identityPair();
        // Each inlier mask lists a few outliers too: only the agreeing correspondences count.
        const auto mask = [](int inliers) {
            cv::Mat m = cv::Mat::zeros(inliers + 5, 1, CV_8UC1);
            m.rowRange(0, inliers).setTo(1);
            return m;
        };
        pair.inliers1 = c.backgroundMode ? mask(c.inliers1) : cv::Mat();
        pair.inliers2 = mask(c.inliers2);
        EXPECT_EQ(restsOnEnoughInliers(pair, c.backgroundMode), c.trusted);
    }
}

}  // namespace
}  // namespace nembrix
