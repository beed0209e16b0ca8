/*
 * Holds warpPerspectiveCubic to the exact bytes of OpenCV's cubic warpPerspective with black
 * outside. Seeded noise goes through both functions with the same homography, and differingBytes
 * must report 0. The tests cover a table of sizes and homographies with the vector and portable
 * kernels, a single-precision matrix on a view into a larger picture, and a warp in place.
 */
#include "ImageProcessing/CubicWarp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace nembrix {
namespace {

cv::Mat homography(double h00, double h01, double h02, double h10, double h11, double h12,
                   double h20 = 0, double h21 = 0, double h22 = 1) {
    return (cv::Mat_<double>(3, 3) << h00, h01, h02, h10, h11, h12, h20, h21, h22);
}

// Rotates about (cx, cy) by adding the translation that brings the centre back to itself. For 90
// degrees about (10, 0) the translation is (10, -10): the centre turns to (0, 10) and is moved
// back to (10, 0).
cv::Mat rotationAbout(double degrees, double cx, double cy) {
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    return homography(c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy);
}

cv::Mat noise(cv::Size size, int type, uint64_t seed) {
    cv::Mat picture(size, type);
    cv::RNG rng(seed);
    // The upper bound is exclusive, so bytes run from 0 to 255. Neighbouring pixels are unrelated,
    // which lets a wrong tap or weight show in the result.
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

cv::Mat openCvWarp(const cv::Mat& src, const cv::Mat& h) {
    cv::Mat expected;
    // Without WARP_INVERSE_MAP, h maps source to destination and OpenCV inverts it itself.
    cv::warpPerspective(src, expected, h, src.size(), cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return expected;
}

int differingBytes(const cv::Mat& a, const cv::Mat& b) {
    // A mismatch of size or type gives -1, so it cannot pass for 0 differences.
    if (a.size() != b.size() || a.type() != b.type())
        return -1;
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    // countNonZero takes a single channel, hence the reshape; a pixel that differs in three
    // channels counts as 3.
    return cv::countNonZero(difference.reshape(1));
}

struct Case {
    const char* name;
    cv::Size size;
    cv::Mat h;
};

// Sizes and homographies that reach every part of the warp: fractions in both directions,
// neighbourhoods cut by every edge, sources larger and smaller than the destination, blocks cut
// short at the right edge, pictures lower than a block and narrower than the taps.
std::vector<Case> cases() {
    // The "singular" matrix has no inverse, as 1 * 4 - 2 * 2 = 0; the output must equal OpenCV's
    // there too.
    return {
        {"identity", {203, 157}, homography(1, 0, 0, 0, 1, 0)},
        {"half-pixel shift", {203, 157}, homography(1, 0, 0.5, 0, 1, -0.5)},
        {"fractional shift out of the frame", {130, 70}, homography(1, 0, -17.3, 0, 1, 9.71)},
        {"turned 7 degrees", {321, 240}, rotationAbout(7, 160, 120)},
        {"perspective",
         {640, 480},
         homography(1.02, 0.03, -11.5, -0.02, 0.97, 6.25, 2.1e-5, -1.7e-5, 1)},
        {"enlarged 2.3 times", {97, 61}, homography(2.3, 0, -40.2, 0, 2.3, -20.7)},
        {"shrunk to 40 percent", {250, 190}, homography(0.4, 0.01, 3.3, -0.01, 0.4, 2.2)},
        {"mostly outside", {120, 90}, homography(1, 0, 100.4, 0, 1, -70.6)},
        {"lower than a block", {300, 9}, homography(1.01, 0.002, -0.3, 0.001, 0.99, 0.4)},
        {"narrower than the taps", {3, 5}, homography(1, 0, 0.37, 0, 1, -0.21)},
        {"one pixel", {1, 1}, homography(1, 0, 0.25, 0, 1, 0.75)},
        {"singular", {40, 30}, homography(1, 2, 0, 2, 4, 0, 0, 0, 1)},
    };
}

TEST(CubicWarp, GivesOpenCvsBytesForThreeChannelPictures) {
    uint64_t seed = 1;
    for (const Case& c : cases()) {
        const cv::Mat source = noise(c.size, CV_8UC3, seed++);
        const cv::Mat expected = openCvWarp(source, c.h);
        for (bool vector : {true, false}) {
            cv::Mat warped;
            warpPerspectiveCubic(source, warped, c.h, vector);
            EXPECT_EQ(differingBytes(warped, expected), 0)
                << c.name << (vector ? " (vector kernel)" : " (portable kernel)");
        }
    }
}

TEST(CubicWarp, SinglePrecisionHomographiesAndPicturesViewedInsideLargerOnes) {
    const cv::Mat frame = noise({260, 200}, CV_8UC3, 77);
    // Rows of the view are 211 * 3 = 633 bytes but lie 260 * 3 = 780 bytes apart, so a warp that
    // takes rows as contiguous fails. Past the view's edges lies more noise, not black.
    const cv::Mat view = frame(cv::Rect(13, 21, 211, 150));
    cv::Mat h;
    rotationAbout(-3.5, 100, 70).convertTo(h, CV_32F);
    cv::Mat warped;
    warpPerspectiveCubic(view, warped, h);
    EXPECT_EQ(differingBytes(warped, openCvWarp(view, h)), 0);
}

TEST(CubicWarp, ThePictureCanBeItsOwnDestination) {
    cv::Mat picture = noise({150, 100}, CV_8UC3, 5);
    // Computed first, because the next call overwrites the picture. Writing pixels while later
    // ones still need the old values would show up as differing bytes.
    const cv::Mat expected = openCvWarp(picture, rotationAbout(4, 75, 50));
    warpPerspectiveCubic(picture, picture, rotationAbout(4, 75, 50));
    EXPECT_EQ(differingBytes(picture, expected), 0);
}

}  // namespace
}  // namespace nembrix
