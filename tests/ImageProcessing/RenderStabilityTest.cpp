// The full-size stage (warps, crops, pyramids, render) reuses and reorganises its buffers for
// speed; none of that may change a single output byte. The fingerprints below were taken from the
// straightforward version of the stage (a fresh buffer for every warp, crop and level), on the
// street sample with stored homographies and masks, so neither the analysis nor the decisions
// about what to show are involved.

#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/ImageStitcher.h"
#include "common/Log.h"
#include "imageio/JpegCodec.h"

namespace nembrix {
namespace {

// FNV-1a over the size, type and every pixel byte, row by row.
uint64_t fingerprint(const cv::Mat& matrix) {
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (int value : {matrix.rows, matrix.cols, matrix.type()}) {
        for (int i = 0; i < 4; ++i) {
            add(uint8_t(value >> (8 * i)));
        }
    }
    const size_t rowBytes = matrix.cols * matrix.elemSize();
    for (int y = 0; y < matrix.rows; ++y) {
        const uint8_t* row = matrix.ptr<uint8_t>(y);
        for (size_t i = 0; i < rowBytes; ++i) {
            add(row[i]);
        }
    }
    return hash;
}

cv::Mat streetPicture(const char* name, int channels) {
    const auto picture = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/street/" + name);
    if (!picture) {
        return cv::Mat();
    }
    cv::Mat pixels = picture->pixels();
    if (channels == 3) {
        cv::cvtColor(pixels, pixels, cv::COLOR_RGBA2RGB);
    }
    return pixels;
}

cv::Mat homography(double angleDegrees, double dx, double dy) {
    const double a = angleDegrees * CV_PI / 180;
    return (cv::Mat_<double>(3, 3) << std::cos(a), -std::sin(a), dx, std::sin(a), std::cos(a), dy,
            1e-6, -2e-6, 1);
}

// Soft-edged blobs where picture 2 shows, like the masks the analysis stores.
cv::Mat blobMask(cv::Size size, cv::Point centre, int radius) {
    cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
    cv::circle(mask, centre, radius, cv::Scalar(255), -1, cv::LINE_AA);
    cv::ellipse(mask, centre + cv::Point(radius, radius / 2), {radius / 2, radius / 3}, 20, 0, 360,
                cv::Scalar(180), -1, cv::LINE_AA);
    cv::GaussianBlur(mask, mask, {9, 9}, 0);
    return mask;
}

struct Fingerprints {
    uint64_t picture1, picture2, finalMask, option1, option2, render;
};

Fingerprints restoreAndRender(bool withBackground, int channels) {
    const cv::Size full(1536, 1152), analysis(384, 288);
    // Analysis homographies are the full ones scaled by a quarter.
    const auto quarter = [](const cv::Mat& h) {
        const cv::Mat s = (cv::Mat_<double>(3, 3) << 0.25, 0, 0, 0, 0.25, 0, 0, 0, 1);
        return cv::Mat(s * h * s.inv());
    };
    const cv::Mat h1Full = withBackground ? homography(0.4, 6.5, -3.25) : homography(0, 0, 0);
    const cv::Mat h2Full = homography(-0.7, -11.5, 7.75);
    ImageStitcher stitcher;
    stitcher.setHomographies(quarter(h1Full), quarter(h2Full), h1Full, h2Full);
    const bool processed = stitcher.process(
        nullptr, withBackground ? streetPicture("back.jpg", channels) : cv::Mat(),
        streetPicture("1.jpg", channels), streetPicture("2.jpg", channels),
        blobMask(analysis, {120, 150}, 40), blobMask(analysis, {260, 120}, 50), false);
    if (!processed || !stitcher.finalizeProcessing(150.0f, true)) {
        return {};
    }
    const cv::Mat render = stitcher.renderWithMask(stitcher.maskFinal());
    return {fingerprint(stitcher.image1Full()),   fingerprint(stitcher.image2Full()),
            fingerprint(stitcher.maskFinal()),    fingerprint(stitcher.imageOption1()),
            fingerprint(stitcher.imageOption2()), fingerprint(render)};
}

TEST(RenderStability, RestoredSetsRenderByteForByteAsBefore) {
    setLogSink(std::make_shared<QuietLogSink>());
    const struct {
        bool background;
        Fingerprints expected;
    } cases[] = {
        {true,
         {0xf09c0d4ba06ac52full, 0x4ed40b528849947eull, 0x30fc3901a6d31008ull,
          0xfef9571b13c0d543ull, 0x371aa60a1fb2880dull, 0x83676ec7694416efull}},
        {false,
         {0x456dedfade13fb15ull, 0xa68f1e9df3ed1795ull, 0xca042756e4e2cc19ull,
          0x256253710f40f060ull, 0xf5fcded1f7aabb38ull, 0x7df11050ca49a032ull}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background ? "with background" : "two pictures");
        const Fingerprints got = restoreAndRender(c.background, 4);
        EXPECT_EQ(got.picture1, c.expected.picture1);
        EXPECT_EQ(got.picture2, c.expected.picture2);
        EXPECT_EQ(got.finalMask, c.expected.finalMask);
        EXPECT_EQ(got.option1, c.expected.option1);
        EXPECT_EQ(got.option2, c.expected.option2);
        EXPECT_EQ(got.render, c.expected.render);
        // Three-channel pictures (what the command hands over) give the very same photo.
        const Fingerprints three = restoreAndRender(c.background, 3);
        EXPECT_EQ(three.finalMask, c.expected.finalMask);
        EXPECT_EQ(three.option1, c.expected.option1);
        EXPECT_EQ(three.option2, c.expected.option2);
        EXPECT_EQ(three.render, c.expected.render);
    }
}

}  // namespace
}  // namespace nembrix
