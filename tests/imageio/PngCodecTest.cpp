#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "imageio/PngCodec.h"
#include "test_support/TempDir.h"

using namespace nembrix;

TEST(PngCodec, ColourComesOutInRedGreenBlueAlphaOrder) {
    TempDir dir;
    // OpenCV writes blue-green-red: pure red is (0, 0, 255) there.
    cv::Mat bgra(2, 2, CV_8UC4, cv::Scalar(0, 0, 255, 128));
    ASSERT_TRUE(cv::imwrite(dir.path("red.png"), bgra));
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(255, 0, 0));
    ASSERT_TRUE(cv::imwrite(dir.path("blue.png"), bgr));

    const auto red = readPngFile(dir.path("red.png"));
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->hasAlpha());
    EXPECT_EQ(red->pixels().at<cv::Vec4b>(1, 1), cv::Vec4b(255, 0, 0, 128));
    const auto blue = readPictureFile(dir.path("blue.png"));
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));
}

TEST(PngCodec, WriteThenReadIsExact) {
    TempDir dir;
    cv::Mat rgba(5, 7, CV_8UC4);
    cv::randu(rgba, 0, 256);
    ASSERT_TRUE(writePngFile(dir.path("a.png"), rgba));
    const auto back = readPngFile(dir.path("a.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(cv::norm(back->pixels(), rgba, cv::NORM_INF), 0.0);

    cv::Mat grey(3, 3, CV_8UC1, cv::Scalar(9));
    ASSERT_TRUE(writePngFile(dir.path("g.png"), grey));
    const auto greyBack = readPngFile(dir.path("g.png"));
    ASSERT_TRUE(greyBack);
    EXPECT_TRUE(greyBack->isGrey());
}

TEST(PngCodec, BadFilesGiveNoPictureAndALogLine) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path("junk.png"), std::string("not a png at all")));
    cv::Mat ok(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    ASSERT_TRUE(writePngFile(dir.path("cut.png"), ok));
    auto bytes = *readFileBytes(dir.path("cut.png"));
    bytes.resize(40);
    ASSERT_TRUE(writeFileAtomically(dir.path("cut.png"), bytes));
    for (const char* name : {"missing.png", "junk.png", "cut.png"}) {
        ScopedLogCapture capture;
        EXPECT_FALSE(readPngFile(dir.path(name))) << name;
        EXPECT_EQ(capture.lines().size(), 1u) << name;
    }
    ScopedLogCapture capture;
    EXPECT_FALSE(readPngFile(dir.path("cut.png"), 15)) << "16 pixels over a limit of 15";
}
