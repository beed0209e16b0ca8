/*
 * Checks the making of thumbnails from pictures: scaling to fill the target, cutting the surplus
 * equally on both sides, and turning the result upright. Most inputs are drawn in memory, so the
 * expected size, symmetry or colour can be worked out beforehand. makeThumbnail is tried on its
 * own first; generateThumbnailFor is then tried with a path, including an empty picture and a path
 * that can't be written.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "imagesets/Thumbnails.h"
#include "imageio/JpegCodec.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// Gives thumbnails of 290x222 pixels in portrait and 292x224 in landscape.
const ThumbnailMetrics kSmallScreen({320, 480, 2});

TEST(Thumbnails, SizesFollowTheScreenWhateverThePictureShape) {
    const ScreenDescription screens[] = {{320, 480, 2}, {320, 480, 1}, {320, 568, 2}};
    // Wide, tall and tiny: 100x60 is smaller than each thumbnail size here, so it has to be
    // enlarged.
    const cv::Size pictures[] = {{2000, 1500}, {1500, 2000}, {100, 60}};
    for (const auto& screen : screens) {
        const ThumbnailMetrics metrics(screen);
        for (const auto& size : pictures) {
            const Picture picture(makeTestCard(size.width, size.height), ImageOrientationUp);
            for (const bool landscape : {false, true}) {
                const Picture thumbnail = makeThumbnail(picture, landscape, metrics);
                EXPECT_EQ(cv::Size(thumbnail.pixelWidth(), thumbnail.pixelHeight()),
                          metrics.thumbnailPixelSize(landscape))
                    << screen.heightPoints << "@" << screen.scale << " from " << size;
                EXPECT_EQ(thumbnail.imageOrientation(), ImageOrientationUp);
                EXPECT_EQ(thumbnail.scale(), screen.scale);
            }
        }
    }
}

// Stored pixels that show `upright` when tagged with `orientation`.
cv::Mat storedPixelsShowing(const cv::Mat& upright, ImageOrientation orientation) {
    // Tries the four turns and lets uprightMatrix pick the fitting one, so the test needs no table
    // of its own from orientation to rotation. The -1 stands for no turn, as OpenCV's rotation
    // codes start at 0.
    const int rotations[] = {-1, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                             cv::ROTATE_90_COUNTERCLOCKWISE};
    for (const int rotation : rotations) {
        cv::Mat stored;
        if (rotation >= 0) {
            cv::rotate(upright, stored, rotation);
        } else {
            stored = upright.clone();
        }
        const cv::Mat shown = uprightMatrix(stored, orientation);
        // The sizes are compared first because a quarter turn makes 640x480 into 480x640, and
        // pixels can only be compared between equal sizes.
        if (shown.size() == upright.size() && maxColourDifference(shown, upright) == 0) {
            return stored;
        }
    }
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // and the picture handed back unturned.
    ADD_FAILURE() << "no rotation shows the picture upright";
    return upright;
}

TEST(Thumbnails, TurnedPicturesGiveTheSameUprightThumbnail) {
    const cv::Mat upright = makeTestCard(640, 480);
    for (const bool landscape : {false, true}) {
        const Picture reference =
            makeThumbnail(Picture(upright, ImageOrientationUp), landscape, kSmallScreen);
        for (const ImageOrientation orientation :
             {ImageOrientationLeft, ImageOrientationRight, ImageOrientationDown}) {
            const Picture tagged(storedPixelsShowing(upright, orientation), orientation);
            const Picture thumbnail = makeThumbnail(tagged, landscape, kSmallScreen);
            EXPECT_EQ(thumbnail.imageOrientation(), ImageOrientationUp);
            // Has to stop the test on a mismatch, as absdiff throws for matrices of different
            // sizes.
            ASSERT_EQ(thumbnail.pixels().size(), reference.pixels().size())
                << imageOrientationName(orientation);
            // The crop is centred in stored coordinates, so an odd surplus may put the extra
            // column on the other side: compare on average, which a wrong turn fails by far.
            cv::Mat difference;
            cv::absdiff(thumbnail.pixels(), reference.pixels(), difference);
            EXPECT_LT(cv::mean(difference)[0], 3) << imageOrientationName(orientation);
        }
    }
}

// Columns 0..width-1 black at the edges and white in the middle band of `middle` columns.
cv::Mat bandedPicture(int width, int height, int middle) {
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    // The band is exactly centred when width and middle differ by an even number: (605 - 145) / 2
    // = 230 and (2005 - 405) / 2 = 800.
    const int left = (width - middle) / 2;
    picture(cv::Rect(left, 0, middle, height)).setTo(cv::Scalar(255, 255, 255));
    return picture;
}

TEST(Thumbnails, WidePictureLosesEqualStripsLeftAndRight) {
    const ThumbnailMetrics metrics({320, 480, 1});  // portrait thumbnail 145 by 111
    // Same height: no scaling, 230 columns cut on each side; any shift shows a black column.
    const Picture exact(bandedPicture(605, 111, 145), ImageOrientationUp);
    const Picture thumbnail = makeThumbnail(exact, false, metrics);
    ASSERT_EQ(thumbnail.pixels().size(), cv::Size(145, 111));
    double darkest = 0;
    // With the three channels seen as one, the minimum runs over each colour value, so 255 means
    // that no pixel is even partly dark.
    cv::minMaxLoc(thumbnail.pixels().reshape(1), &darkest);
    EXPECT_EQ(darkest, 255);

    // Scaled down by 5 to 401 by 111: 128 columns cut on each side, so the band still sits in
    // the middle and the result is mirror-symmetric.
    const Picture wide(bandedPicture(2005, 555, 405), ImageOrientationUp);
    const cv::Mat scaled = makeThumbnail(wide, false, metrics).pixels();
    cv::Mat mirrored;
    cv::flip(scaled, mirrored, 1);
    // One level of difference is left for rounding in the scaling.
    EXPECT_LE(maxColourDifference(scaled, mirrored), 1);
    EXPECT_EQ(scaled.at<cv::Vec3b>(55, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(scaled.at<cv::Vec3b>(55, 72), cv::Vec3b(255, 255, 255));
}

// The source is tagged as turned, but the file must hold pixels that are already upright. The
// listing at the end shows that nothing else, such as a temporary file, stays in the directory.
TEST(Thumbnails, GenerateWritesAnUprightJpegOfTheThumbnailSize) {
    TempDir temp;
    const std::string path = temp.path("image1_finalThumbL.jpg");
    const Picture picture(makeTestCard(300, 400), ImageOrientationRight);
    const auto thumbnail = generateThumbnailFor(picture, path, true, kSmallScreen);
    ASSERT_TRUE(thumbnail);
    const auto written = readJpegFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->imageOrientation(), ImageOrientationUp);
    EXPECT_EQ(cv::Size(written->pixelWidth(), written->pixelHeight()), cv::Size(292, 224));
    EXPECT_EQ(temp.fileNames(), std::vector<std::string>{"image1_finalThumbL.jpg"});
}

// An empty picture is answered with no thumbnail, and the path is left untouched.
TEST(Thumbnails, WithoutAPictureNothingIsMadeOrWritten) {
    TempDir temp;
    EXPECT_EQ(generateThumbnailFor(Picture(), temp.path("t.jpg"), false, kSmallScreen),
              std::nullopt);
    EXPECT_TRUE(temp.fileNames().empty());
}

// The directory "missing" does not exist, so the write fails. That costs only the file: the caller
// still gets its thumbnail, and the log names the path.
TEST(Thumbnails, UnwritablePathStillGivesThePicture) {
    TempDir temp;
    ScopedLogCapture log;
    const auto thumbnail = generateThumbnailFor(Picture(makeTestCard(64, 48), ImageOrientationUp),
                                                temp.path("missing/t.jpg"), false, kSmallScreen);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 290);
    EXPECT_TRUE(log.contains("missing/t.jpg"));
}

}  // namespace
}  // namespace nembrix
