/*
 * Checks how thumbnails are named, looked up and loaded for the sets of a real store in a
 * temporary directory. Each test adds sets holding chosen files and then addresses them by index,
 * in the order they were added. The name functions are tried for their fallbacks, and
 * loadThumbnail for when it takes a stored thumbnail, remakes one or gives up.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imagesets/Thumbnails.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// A store with one set per case; each set has only the files its case names.
class ThumbnailFilesTest : public ::testing::Test {
  protected:
    // Returns the path base of the new set, to which a test appends names such as "final.jpg".
    std::string addSet(std::initializer_list<int> kinds) {
        const std::string base = temp_.path(*store_.getUniqueImageNameBase());
        for (const int kind : kinds) {
            const std::string path = *ESImageDatabaseItem::fileNameFor(kind, base);
            // Thumbnail kinds get the same 400x300 picture, which is not a thumbnail size of this
            // screen, so they count as outdated when loaded.
            EXPECT_TRUE(writeJpegFile(path, Picture(makeTestCard(400, 300), ImageOrientationUp)));
        }
        EXPECT_TRUE(store_.insertImage(base));
        return base;
    }

    // The order of these members matters: the settings and the store take their paths from the
    // directory, and the store takes a pointer to the settings.
    TempDir temp_;
    Settings userDefaults_{temp_.path("settings.json")};
    ESImageDatabase store_{temp_.root(), &userDefaults_};
    const ThumbnailMetrics metrics_{ScreenDescription{320, 480, 2}};
};

// getThumbnailName gives the name whether or not the file is there. The alternative name goes by
// the files: the thumbnail of that orientation, then the final picture, then the first capture,
// then nothing.
TEST_F(ThumbnailFilesTest, NamesAndTheirFallbacks) {
    const std::string both =
        addSet({kFirstCaptureFile, kFinalPictureFile, kLandscapeThumbnailFile});
    const std::string captureOnly = addSet({kFirstCaptureFile});
    addSet({});

    EXPECT_EQ(getThumbnailName(0, true, store_), both + "finalThumbL.jpg");
    EXPECT_EQ(getThumbnailName(0, false, store_), both + "finalThumbP.jpg");
    EXPECT_EQ(getThumbnailName(3, false, store_), std::nullopt);

    EXPECT_EQ(getAlternativeThumbnailName(0, true, store_), both + "finalThumbL.jpg");
    EXPECT_EQ(getAlternativeThumbnailName(0, false, store_), both + "final.jpg");
    EXPECT_EQ(getAlternativeThumbnailName(1, false, store_), captureOnly + "1.jpg");
    EXPECT_EQ(getAlternativeThumbnailName(2, false, store_), std::nullopt);
    EXPECT_EQ(getAlternativeThumbnailName(-1, false, store_), std::nullopt);

    EXPECT_EQ(thumbnailCacheKey(1, true, store_), captureOnly + "1.jpg");
    // A set without files still gets a key, shared by name and not tied to its path base.
    EXPECT_EQ(thumbnailCacheKey(2, true, store_), "dummy");
}

TEST_F(ThumbnailFilesTest, ThumbnailOfTheWrongSizeIsRemadeFromTheFinalPicture) {
    const std::string base = addSet({kFinalPictureFile, kPortraitThumbnailFile});  // 400x300
    const auto loaded = loadThumbnail(0, false, store_, metrics_);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(cv::Size(loaded->pixelWidth(), loaded->pixelHeight()), cv::Size(290, 222));
    // Read back from disk to show that the outdated file was replaced and not just passed over.
    const auto rewritten = readJpegFile(base + "finalThumbP.jpg");
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(cv::Size(rewritten->pixelWidth(), rewritten->pixelHeight()), cv::Size(290, 222));
}

TEST_F(ThumbnailFilesTest, ThumbnailOfTheRightSizeIsUsedAsItIs) {
    const std::string base = addSet({kFinalPictureFile});
    // cv::Mat takes rows first, so this is 292 wide and 224 high, the landscape size. Plain grey
    // differs from the test card, so a thumbnail remade from the final picture would be noticed.
    const cv::Mat grey(224, 292, CV_8UC3, cv::Scalar(90, 90, 90));
    ASSERT_TRUE(writeJpegFile(base + "finalThumbL.jpg", grey, ImageOrientationUp));
    const auto before = readFileBytes(base + "finalThumbL.jpg");
    const auto loaded = loadThumbnail(0, true, store_, metrics_);
    ASSERT_TRUE(loaded);
    // The margin of 2 allows for JPEG loss.
    EXPECT_LE(maxColourDifference(loaded->CVMat(), Picture(grey, ImageOrientationUp).CVMat()), 2);
    EXPECT_EQ(readFileBytes(base + "finalThumbL.jpg"), before);
}

// The first capture can stand in as an alternative name, but no thumbnail is made from it. Index 1
// is past the end and gives the same answer.
TEST_F(ThumbnailFilesTest, FirstCaptureAloneGivesNoThumbnail) {
    addSet({kFirstCaptureFile});
    EXPECT_EQ(loadThumbnail(0, false, store_, metrics_), std::nullopt);
    EXPECT_EQ(loadThumbnail(1, false, store_, metrics_), std::nullopt);
}

}  // namespace
}  // namespace nembrix
