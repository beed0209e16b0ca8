/*
 * Sends pictures through the JPEG writer and reader and checks what comes back: stored size,
 * channel count, colours and orientation tag. Test cards and small matrices go through encodeJpeg
 * or writeJpegFile and return through decodeJpeg or readJpegFile; CMYK input is compressed with
 * TurboJPEG directly, and sample photos come from NEMBRIX_SAMPLES_DIR. Orientation travels as a
 * tag beside pixels that stay as stored, so size and tag are checked separately. Tests that write
 * to disk each make their own TempDir and share no files.
 */
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <opencv2/imgproc.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "imageio/ExifOrientation.h"
#include "imageio/JpegCodec.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

using namespace nembrix;

TEST(JpegCodec, RightTaggedPictureRoundTripsWithStoredSizePixelsAndTag) {
    TempDir dir;
    const cv::Mat card = makeTestCard(64, 48);
    const Picture original(card, ImageOrientationRight);
    ASSERT_TRUE(writeJpegFile(dir.path("right.jpg"), original));

    const auto decoded = readJpegFile(dir.path("right.jpg"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->imageOrientation(), ImageOrientationRight);
    // The Right tag doesn't swap these: the pixels are stored unturned, and only size() takes the
    // tag into account.
    EXPECT_EQ(decoded->pixelWidth(), 64);
    EXPECT_EQ(decoded->pixelHeight(), 48);
    EXPECT_EQ(decoded->pixels().channels(), 4);
    // Quality 100 with full colour resolution: only rounding noise.
    EXPECT_LE(maxColourDifference(decoded->pixels(), card), 6.0);
    // Shown upright it is 48 wide and 64 high.
    EXPECT_EQ(decoded->size(), cv::Size2d(48, 64));
}

TEST(JpegCodec, EveryTagSurvivesEncoding) {
    const cv::Mat card = makeTestCard(16, 8);
    // ImageOrientation runs from 0 to 7 while EXIF numbers its orientations from 1 to 8, so each
    // value has to be converted on writing and back on reading.
    for (ImageOrientation o = 0; o < 8; ++o) {
        const auto bytes = encodeJpeg(card, o);
        ASSERT_FALSE(bytes.empty());
        // Reading the tag by itself first tells a wrongly written tag from a decoder that loses
        // it.
        EXPECT_EQ(readExifOrientation(bytes.data(), bytes.size()).orientation, o);
        const auto decoded = decodeJpeg(bytes.data(), bytes.size(), "memory");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->imageOrientation(), o);
    }
}

TEST(JpegCodec, GreyAndThreeChannelMatricesKeepTheirKind) {
    cv::Mat grey(20, 30, CV_8UC1);
    cv::randu(grey, 0, 255);
    cv::GaussianBlur(grey, grey, {5, 5}, 2);  // smooth so JPEG keeps it closely
    const auto greyBytes = encodeJpeg(grey, ImageOrientationUp);
    const auto greyBack = decodeJpeg(greyBytes.data(), greyBytes.size(), "grey");
    ASSERT_TRUE(greyBack);
    EXPECT_TRUE(greyBack->isGrey());
    // NORM_INF is the largest difference at a single pixel, so one bad pixel fails the test where
    // an average would hide it.
    EXPECT_LE(cv::norm(greyBack->pixels(), grey, cv::NORM_INF), 4.0);

    cv::Mat rgb(10, 12, CV_8UC3, cv::Scalar(200, 40, 10));
    const auto rgbBytes = encodeJpeg(rgb, ImageOrientationDown);
    const auto rgbBack = decodeJpeg(rgbBytes.data(), rgbBytes.size(), "rgb");
    ASSERT_TRUE(rgbBack);
    // Must stop the test on failure: at<Vec4b> below is only meaningful on a matrix of four
    // channels.
    ASSERT_EQ(rgbBack->pixels().channels(), 4);
    // at() takes the row first, so this is the middle of a picture 12 wide and 10 high.
    const cv::Vec4b pixel = rgbBack->pixels().at<cv::Vec4b>(5, 6);
    EXPECT_NEAR(pixel[0], 200, 3);  // red stays first
    EXPECT_NEAR(pixel[1], 40, 3);
    EXPECT_NEAR(pixel[2], 10, 3);
}

TEST(JpegCodec, SamplePictureKeepsItsStoredLayoutAndTag) {
    const auto picture = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/1.jpg");
    ASSERT_TRUE(picture);
    // Stored sideways, as a phone held upright writes it; the tag turns it upright.
    EXPECT_EQ(picture->pixelWidth(), 1224);
    EXPECT_EQ(picture->pixelHeight(), 1632);
    EXPECT_EQ(picture->imageOrientation(), ImageOrientationRight);
}

// The engine's three-channel layout holds exactly the first three bytes of the kept layout, for
// 4:4:4 files (ours) and 4:2:0 ones (cameras, the street sample); grey files stay grey.
TEST(JpegCodec, ThreeChannelDecodingGivesTheSameColours) {
    TempDir dir;
    // Neither 61 nor 37 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly filled.
    ASSERT_TRUE(
        writeJpegFile(dir.path("card.jpg"), Picture(makeTestCard(61, 37), ImageOrientationUp)));
    ASSERT_TRUE(writeJpegFile(dir.path("grey.jpg"), cv::Mat(9, 7, CV_8UC1, cv::Scalar(90)),
                              ImageOrientationUp));
    for (const std::string& path : {dir.path("card.jpg"), dir.path("grey.jpg"),
                                    std::string(NEMBRIX_SAMPLES_DIR) + "/street/1.jpg"}) {
        const auto bytes = readFileBytes(path);
        ASSERT_TRUE(bytes) << path;
        const auto kept = decodeJpeg(bytes->data(), bytes->size(), path);
        // The pixel limit is spelled out only because the layout argument comes after it.
        const auto engine = decodeJpeg(bytes->data(), bytes->size(), path, kMaxPicturePixels,
                                       JpegColourLayout::RedGreenBlue);
        ASSERT_TRUE(kept && engine) << path;
        // A second header on the kept pixels. The conversion below changes the channel count and
        // so allocates a new buffer, leaving the kept picture as it was.
        cv::Mat expected = kept->pixels();
        if (expected.channels() == 4) {
            cv::cvtColor(expected, expected, cv::COLOR_RGBA2RGB);
        }
        // cv::norm throws on matrices of different types, so this check has to come first.
        ASSERT_EQ(engine->pixels().type(), expected.type()) << path;
        EXPECT_EQ(cv::norm(engine->pixels(), expected, cv::NORM_INF), 0.0) << path;
    }
}

TEST(JpegCodec, FailedEncodingLeavesTheExistingFile) {
    TempDir dir;
    const std::string path = dir.path("keep.jpg");
    ASSERT_TRUE(writeJpegFile(path, makeTestCard(8, 8), ImageOrientationUp));
    const auto before = readFileBytes(path);
    ScopedLogCapture capture;
    // Two different failures: an empty matrix has nothing to encode, and the next call has no
    // directory to write into.
    EXPECT_FALSE(writeJpegFile(path, cv::Mat(), ImageOrientationUp));
    EXPECT_FALSE(writeJpegFile(dir.path("no/such/dir.jpg"), makeTestCard(8, 8), 0));
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(capture.lines().size(), 2u);
    // Also shows that no temporary file stays behind and that the missing directory isn't created.
    EXPECT_EQ(dir.fileNames(), std::vector<std::string>{"keep.jpg"});
}

TEST(JpegCodec, CmykPicturesAreReadAsRgb) {
    // Inverted inks, as print software stores them: 255 is no ink. Each case is one flat picture.
    struct Case {
        const char* name;
        cv::Vec4b inverted;  // C, M, Y, K as stored
        cv::Vec3b rgb;
    };
    // With inverted inks each colour is ink * K / 255. For half grey that is 255 * 128 / 255 =
    // 128, and for black ink 255 * 0 / 255 = 0.
    const Case cases[] = {
        {"white", {255, 255, 255, 255}, {255, 255, 255}},
        {"black ink", {255, 255, 255, 0}, {0, 0, 0}},
        {"red", {255, 0, 0, 255}, {255, 0, 0}},
        {"half grey", {255, 255, 255, 128}, {128, 128, 128}},
        {"teal", {0, 128, 128, 255}, {0, 128, 128}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const cv::Mat inks(16, 24, CV_8UC4,
                           cv::Scalar(c.inverted[0], c.inverted[1], c.inverted[2], c.inverted[3]));
        tjhandle encoder = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // TurboJPEG allocates the output because jpeg starts as null, so the buffer goes back
        // through tjFree once its bytes are copied.
        ASSERT_EQ(tjCompress2(encoder, inks.data, inks.cols, static_cast<int>(inks.step[0]),
                              inks.rows, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 100, 0),
                  0)
            << tjGetErrorStr2(encoder);
        const Bytes bytes(jpeg, jpeg + size);
        tjFree(jpeg);
        tjDestroy(encoder);
        ASSERT_TRUE(writeFileAtomically(dir.path("cmyk.jpg"), bytes));

        const auto picture = readJpegFile(dir.path("cmyk.jpg"));
        ASSERT_TRUE(picture) << c.name;
        ASSERT_EQ(picture->pixels().type(), CV_8UC4) << c.name;
        const cv::Vec4b pixel = picture->pixels().at<cv::Vec4b>(8, 12);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(pixel[channel], c.rgb[channel], 3) << c.name << " channel " << channel;
        }
        // The fourth byte must be filled in, not left over from K: in the black ink case K is 0.
        EXPECT_EQ(pixel[3], 255) << c.name;
    }
}
