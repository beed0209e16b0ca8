/*
 * Exercises captures made from a JPEG file, from a picture in memory and with deferred loading. A
 * file-backed capture can give up its pixels because mat() and image() decode the file again when
 * asked, while a pathless one holds the only copy, so flush() refuses and clear() really loses it.
 * The captured log makes load attempts and refusals visible.
 */
#include <gtest/gtest.h>

#include "common/Log.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImage.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

using namespace nembrix;

TEST(ESCapturedImage, MissingFileGivesAnEmptyUninitializedCapture) {
    TempDir dir;
    ScopedLogCapture quiet;
    // A failed load still yields a usable object, so callers must ask isInitialized() rather than
    // test the pointer.
    auto capture = ESCapturedImage::initWithPath(dir.path("none.jpg"));
    EXPECT_FALSE(capture->isInitialized());
    EXPECT_EQ(capture->imageOrientation(), ImageOrientationUp);
    EXPECT_TRUE(capture->mat().empty());
    EXPECT_FALSE(capture->image());
    // Each on-demand load tries the file again.
    EXPECT_GE(quiet.lines().size(), 2u);
}

TEST(ESCapturedImage, FileBackedCaptureReloadsAfterFlush) {
    TempDir dir;
    const std::string path = dir.path("c.jpg");
    ASSERT_TRUE(writeJpegFile(path, makeTestCard(20, 10), ImageOrientationRight));
    auto capture = ESCapturedImage::initWithPath(path);
    ASSERT_TRUE(capture->isInitialized());
    EXPECT_EQ(capture->imageOrientation(), ImageOrientationRight);
    EXPECT_EQ(capture->mat().size(), cv::Size(20, 10));
    EXPECT_EQ(capture->mat().type(), CV_8UC4);

    const cv::Mat shared = capture->mat();
    capture->flush();
    // The driver's shared header keeps the pixels alive after the flush.
    EXPECT_EQ(shared.size(), cv::Size(20, 10));
    const uchar* before = shared.data;
    const cv::Mat& reloaded = capture->mat();
    EXPECT_EQ(reloaded.size(), cv::Size(20, 10));
    // As the shared header still owns the old buffer, its address cannot be handed out again; a
    // different pointer therefore proves a fresh decode.
    EXPECT_NE(reloaded.data, before);
    // Reloading the matrix also brought back the picture.
    const auto picture = capture->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageOrientation(), ImageOrientationRight);

    // The orientation is not read again on demand, even when the file changes.
    ASSERT_TRUE(writeJpegFile(path, makeTestCard(20, 10), ImageOrientationLeft));
    // clear() also resets the initialized state. The following mat() call brings the pixels back
    // but neither sets that state again nor replaces the remembered Right with the file's new
    // Left.
    capture->clear();
    EXPECT_FALSE(capture->isInitialized());
    EXPECT_EQ(capture->mat().size(), cv::Size(20, 10));
    EXPECT_FALSE(capture->isInitialized());
    EXPECT_EQ(capture->imageOrientation(), ImageOrientationRight);
}

TEST(ESCapturedImage, PathlessCaptureKeepsItsMatrixAndRebuildsThePicture) {
    const cv::Mat card = makeTestCard(8, 6);
    auto capture = ESCapturedImage::initWithUIImage(Picture(card, ImageOrientationDown));
    ASSERT_TRUE(capture->isInitialized());
    ScopedLogCapture log;
    capture->flush();
    EXPECT_TRUE(log.contains("Can't flush matrix, image path is not defined!"));
    // NORM_INF is the largest difference of any single channel value, so 0.0 means identical
    // pixels.
    EXPECT_EQ(cv::norm(capture->mat(), card, cv::NORM_INF), 0.0);
    const auto rebuilt = capture->image();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->imageOrientation(), ImageOrientationDown);
    EXPECT_EQ(cv::norm(rebuilt->CVMat(), card, cv::NORM_INF), 0.0);

    capture->clear();
    EXPECT_TRUE(capture->mat().empty());
    EXPECT_FALSE(capture->image());

    EXPECT_FALSE(ESCapturedImage::initWithUIImage(std::nullopt)->isInitialized());
}

// A capture in the engine's three-channel layout holds the same colours, also after a reload and
// for a grey file, so the three pictures of a set always share one layout.
TEST(ESCapturedImage, ThreeChannelLayoutHoldsTheSameColours) {
    TempDir dir;
    ASSERT_TRUE(writeJpegFile(dir.path("c.jpg"), makeTestCard(20, 10), ImageOrientationUp));
    ASSERT_TRUE(writeJpegFile(dir.path("g.jpg"), cv::Mat(10, 20, CV_8UC1, cv::Scalar(70)),
                              ImageOrientationUp));
    for (const char* name : {"c.jpg", "g.jpg"}) {
        // The capture is a temporary that dies at the end of this statement; the clone gives the
        // reference pixels a buffer of their own.
        const cv::Mat kept = ESCapturedImage::initWithPath(dir.path(name))->mat().clone();
        auto capture =
            ESCapturedImage::initWithPath(dir.path(name), JpegColourLayout::RedGreenBlue);
        auto deferred =
            ESCapturedImage::initWithPathDeferred(dir.path(name), JpegColourLayout::RedGreenBlue);
        EXPECT_TRUE(deferred->isInitialized()) << name;
        // Dropping the first load makes mat() below decode again, which shows that the requested
        // layout is remembered for reloads.
        capture->flush();
        for (const cv::Mat& matrix : {capture->mat(), deferred->mat()}) {
            ASSERT_EQ(matrix.type(), CV_8UC3) << name;
            std::vector<cv::Mat> keptChannels, channels;
            cv::split(kept, keptChannels);
            cv::split(matrix, channels);
            // Only the three colour channels are compared, since a fourth channel in the default
            // layout has no counterpart here.
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(cv::norm(channels[c], keptChannels[c], cv::NORM_INF), 0.0) << name;
            }
        }
    }
}
