// The engine on the street sample's real pictures (1536x1152, static camera, empty background).

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>

#include "ImageProcessing/ImageStitcher.h"
#include "imageio/JpegCodec.h"

namespace nembrix {
namespace {

cv::Mat streetPicture(const char* name) {
    const auto picture = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/street/" + name);
    return picture ? picture->CVMat() : cv::Mat();
}

// Background mode at the slower devices' analysis resolution; the final mask (full size).
cv::Mat composeMask(const cv::Mat& picture1, const cv::Mat& picture2, const cv::Mat& background) {
    ImageStitcher stitcher;
    stitcher.setAnalysisResolutionOverride(ImageStitcher::slowAnalysisResolution);
    if (!stitcher.process(nullptr, background, picture1, picture2, cv::Mat(), cv::Mat(), false) ||
        !stitcher.finalizeProcessing(150.0f, true)) {
        return cv::Mat();
    }
    return stitcher.maskFinal();
}

// Dark cloth and hair come out of a camera as pure black; a subject made of it is as solid as
// one of nearly black.
TEST(StreetSample, ASubjectOfClippedBlackIsSolid) {
    const cv::Mat back = streetPicture("back.jpg");
    ASSERT_FALSE(back.empty());
    const cv::Rect block(900, 600, 120, 240);
    for (const int level : {0, 1}) {
        cv::Mat picture2 = back.clone();
        picture2(block).setTo(cv::Scalar(level, level, level, 255));
        const cv::Mat mask = composeMask(back, picture2, back);
        // The estimated alignment is the identity to a fraction of a pixel: the crop takes at most
        // a few pixels off the edges, so the block's inner part stays in place.
        ASSERT_GE(mask.cols, back.cols - 8) << level;
        ASSERT_GE(mask.rows, back.rows - 8) << level;
        const cv::Rect inner(block.x + 4, block.y + 4, block.width - 8, block.height - 8);
        EXPECT_GT(cv::mean(mask(inner))[0], 240) << "block of level " << level;
    }
}

// The walker in the black coat of picture 2 shows whole: nearly every pixel where he differs
// from the empty scene takes picture 2.
TEST(StreetSample, WalkerInTheBlackCoatIsWhole) {
    const cv::Mat back = streetPicture("back.jpg");
    const cv::Mat picture1 = streetPicture("1.jpg");
    const cv::Mat picture2 = streetPicture("2.jpg");
    ASSERT_FALSE(back.empty() || picture1.empty() || picture2.empty());
    const cv::Mat mask = composeMask(picture1, picture2, back);
    ASSERT_FALSE(mask.empty());

    const cv::Rect box(890, 250, 320, 225);
    cv::Mat difference;
    cv::absdiff(picture2(box), back(box), difference);
    cv::Mat grey;
    cv::transform(difference, grey, cv::Matx14f(1.f / 3, 1.f / 3, 1.f / 3, 0));
    // Well inside the walker, so that the crop's shift of a few pixels and the mask's soft
    // border do not count.
    cv::Mat walker = grey > 40;
    cv::erode(walker, walker, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(11, 11)));
    const int walkerPixels = cv::countNonZero(walker);
    ASSERT_GT(walkerPixels, 1500) << "the fixture's walker stands out";
    ASSERT_TRUE(cv::Rect(cv::Point(), mask.size()).contains(box.br()));
    const int shown = cv::countNonZero((mask(box) >= 128) & walker);
    EXPECT_GT(double(shown) / walkerPixels, 0.9) << shown << " of " << walkerPixels;
}

}  // namespace
}  // namespace nembrix
