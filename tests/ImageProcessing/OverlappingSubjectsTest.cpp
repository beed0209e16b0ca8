// Two-shot sets whose two appearances stand close together: boxes overlapping by a third or
// more on a busy background.

#include <gtest/gtest.h>

#include "ImageProcessing/ImageStitcher.h"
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
