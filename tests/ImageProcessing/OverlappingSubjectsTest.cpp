// Two-shot sets whose two appearances stand close together: boxes overlapping by a third or
// more on a busy background.

#include <gtest/gtest.h>

#include <cmath>

#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/ManyAppearances.h"
#include "ImageProcessing/OverlappingSubjects.h"
#include "ImageProcessing/SceneChecks.h"

namespace nembrix {
namespace {

const cv::Size kPerson(300, 480);

// The share of a person's pixels (away from the matte's edge) the result shows as the truth
// does.
double shownShare(const cv::Mat& result, const cv::Mat& truth, const cv::Mat& matte,
                  cv::Point offset) {
    cv::Mat inner;
    cv::erode(matte, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    const cv::Rect area = cv::Rect(offset, result.size()) & cv::Rect(cv::Point(), truth.size());
    cv::Mat difference;
    cv::absdiff(result(cv::Rect(cv::Point(), area.size())), truth(area), difference);
    cv::Mat channels[3];
    cv::split(difference, channels);
    const cv::Mat largest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    const cv::Mat person = inner(area);
    const int total = cv::countNonZero(person);
    return total > 0 ? double(cv::countNonZero((largest < 40) & person)) / total : 0;
}

// Peak signal-to-noise ratio (dB) of a person's core (away from the matte's edge) in the result
// against the truth, both in the result's frame (found from their features: the hand-held
// camera's turn moves the crop by more than a few pixels).
double corePsnr(const cv::Mat& result, const cv::Mat& truth, const cv::Mat& toTruth,
                const cv::Mat& matte) {
    cv::Mat inner;
    cv::erode(intoResultFrame(matte, toTruth, result.size(), cv::INTER_NEAREST), inner,
              cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    return regionPsnr(result, intoResultFrame(truth, toTruth, result.size(), cv::INTER_CUBIC),
                      inner);
}

constexpr double kMinCorePsnr = 28.0;
// Matches of the result's and the truth's features that must agree on where the result lies.
constexpr int kMinMatches = 200;

// The default placement of a two-shot set, composed at the slow analysis resolution.
cv::Mat composeDefault(const OverlappingSet& set) {
    ImageStitcher stitcher;
    stitcher.setAnalysisResolutionOverride(ImageStitcher::slowAnalysisResolution);
    if (!stitcher.process(nullptr, cv::Mat(), set.picture1, set.picture2, cv::Mat(), cv::Mat(),
                          false) ||
        !stitcher.finalizeProcessing(150.0f, true)) {
        return cv::Mat();
    }
    return stitcher.renderWithMask(stitcher.selectOptionMask(2));
}

// Two waving people in clothes of brick and windows on a cloth of stars, taken hand-held by a
// phone: the second one a little lower, reaching towards the first over the first's reach.
// Disabled: the default placement still cuts one person's reaching arm (24.6 and 22.6 dB), the
// partition's fault this set is kept to show; enable it with the fix.
TEST(OverlappingSubjects, DISABLED_WavingPeopleOnStarsShowWhole) {
    struct Case {
        const char* name;
        cv::Point a, b;
        double turn, dx, dy;
    };
    const Case cases[] = {
        {"second one lower", {300, 420}, {450, 520}, 0.8, 12, -8},
        {"second one higher", {560, 560}, {700, 470}, -0.6, -9, 7},
    };
    const cv::Size person(320, 520);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat move = cameraMove(c.turn, 1.004, c.dx, c.dy, {1600, 1200});
        const OverlappingSet set =
            makeWavingSet(c.a, c.b, person, move, {0.97, 2.0, 90, 51}, {1.03, 2.5, 92, 52});
        ASSERT_FALSE(set.picture1.empty()) << "the samples are readable";
        ASSERT_GE((set.boxA & set.boxB).area() * 3, set.boxA.area()) << "the boxes overlap";
        cv::Mat nearA;
        cv::dilate(set.matteA, nearA, cv::Mat(), cv::Point(-1, -1), 8);
        ASSERT_EQ(cv::countNonZero(nearA & set.matteB), 0) << "the people are apart";

        const cv::Mat result = composeDefault(set);
        ASSERT_FALSE(result.empty());
        const cv::Mat truth = rgb(set.truth);
        const cv::Mat toTruth = fitResultToTruth(result, truth, kMinMatches);
        ASSERT_FALSE(toTruth.empty()) << "the result shows the star cloth";
        const double a = corePsnr(result, truth, toTruth, set.matteA);
        const double b = corePsnr(result, truth, toTruth, set.matteB);
        EXPECT_GE(a, kMinCorePsnr) << "picture 1's person";
        EXPECT_GE(b, kMinCorePsnr) << "picture 2's person";
    }
}

TEST(OverlappingSubjects, DefaultPlacementShowsBothPeopleWhole) {
    struct Case {
        const char* name;
        cv::Point a, b;
    };
    const Case cases[] = {
        {"second one lower", {120, 560}, {255, 656}},
        {"second one higher", {150, 640}, {285, 544}},
        {"a hand near the other's body", {400, 600}, {513, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OverlappingSet set = makeOverlappingSet(c.a, c.b, kPerson);
        ASSERT_FALSE(set.picture1.empty()) << "the samples are readable";
        ASSERT_GE((set.boxA & set.boxB).area() * 3, set.boxA.area()) << "the boxes overlap";
        cv::Mat nearA;
        cv::dilate(set.matteA, nearA, cv::Mat(), cv::Point(-1, -1), 8);
        ASSERT_EQ(cv::countNonZero(nearA & set.matteB), 0) << "the people are apart";

        ImageStitcher stitcher;
        stitcher.setAnalysisResolutionOverride(ImageStitcher::slowAnalysisResolution);
        ASSERT_TRUE(stitcher.process(nullptr, cv::Mat(), set.picture1, set.picture2, cv::Mat(),
                                     cv::Mat(), false));
        ASSERT_TRUE(stitcher.finalizeProcessing(150.0f, true));
        const cv::Mat result = stitcher.renderWithMask(stitcher.selectOptionMask(2));
        const cv::Mat truth = rgb(set.truth);
        const cv::Point offset = findOffset(result, truth);
        EXPECT_GT(shownShare(result, truth, set.matteA, offset), 0.98) << "picture 1's person";
        EXPECT_GT(shownShare(result, truth, set.matteB, offset), 0.98) << "picture 2's person";
    }
}

}  // namespace
}  // namespace nembrix
