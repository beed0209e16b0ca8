// The image set's option choice, its stop request while a stored set is read, and saves whose
// copy, name or store row fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/SyntheticScene.h"
#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SqliteDatabase.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// Built on first use and then shared by the tests as a constant, so the scene is made only once.
const SyntheticScene& scene() {
    static const SyntheticScene instance = makeSyntheticScene({320, 240});
    return instance;
}

// Works on the store's file through a connection of its own, which lets a test plant a trigger
// behind the store's back. A failed assertion here leaves only this function; the calling test
// goes on.
void runSql(const std::string& databasePath, const std::string& sql) {
    auto database = SqliteDatabase::open(databasePath);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute(sql, {})) << sql << ": " << database->lastErrorMessage();
}

// Calls the set's stopProcessing when a log line with `trigger` goes by.
class StopOnLine : public LogSink {
  public:
    // Keeps a reference to the set, so the sink must be taken out of the log before the set is
    // destroyed.
    StopOnLine(ESCapturedImageSet& set, std::string trigger)
        : set_(set), trigger_(std::move(trigger)) {}
    // Acting from inside the log call puts the stop at a known step of process(), without a timer
    // or a second thread.
    void write(const std::string& line) override {
        if (line.find(trigger_) != std::string::npos) {
            set_.stopProcessing();
        }
    }

  private:
    ESCapturedImageSet& set_;
    std::string trigger_;
};

class ImageSetPathsTest : public ::testing::Test {
  protected:
    ImageSetPathsTest() : store(dir.root()), set(&store, dir.root()) {}

    // Prepares a new set up to the point where process(-1) can run: pictures first, then their
    // temporary files, which a later save takes over.
    void capture(bool withBackground) {
        set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene().picture1, 0)));
        set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene().picture2, 0)));
        if (withBackground) {
            set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene().background, 0)));
        }
        ASSERT_TRUE(set.writeTemporaryFiles());
    }

    // Renders before asking for the filtered picture, since that picture is made from the render.
    // Returns false without trying to save when there is none.
    bool save() {
        set.renderWithMask(set.getFinalMask());
        const auto final = set.getFinalImageFiltered();
        return final && set.save(*final, Picture::imageWithCVMat(set.getFinalMask(), 0));
    }

    // Reports names in a fixed order, so a test can compare the result with a plain list.
    std::vector<std::string> temporaryFiles() {
        std::vector<std::string> present;
        for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"}) {
            if (fileExists(set.temporaryFilePath(name))) {
                present.push_back(name);
            }
        }
        return present;
    }

    // The order of these members matters: store and set are built from dir, and destruction runs
    // backwards, so the folder outlives both.
    TempDir dir;
    ESImageDatabase store;
    ESCapturedImageSet set;
};

TEST_F(ImageSetPathsTest, EachOptionInstallsTheMaskOfItsPreview) {
    capture(false);
    ASSERT_TRUE(set.process(-1, nullptr));
    const ImageStitcher& engine = set.stitcher();
    // Preview 1 is blended with the engine's second mask, preview 2 with its first.
    const struct {
        void (ESCapturedImageSet::*select)();
        const cv::Mat& mask;
    } options[] = {{&ESCapturedImageSet::selectOptionMask1, engine.mask2()},
                   {&ESCapturedImageSet::selectOptionMask2, engine.mask1()}};
    for (const auto& option : options) {
        (set.*option.select)();
        cv::Mat stretched;
        // The engine's mask is brought to the final mask's size with linear interpolation; the
        // difference of exactly 0 below holds only if the set stretches it the same way.
        cv::resize(option.mask, stretched, set.getFinalMask().size(), 0, 0, cv::INTER_LINEAR);
        EXPECT_EQ(cv::norm(set.getFinalMask(), stretched, cv::NORM_INF), 0);
    }
    // The two options differ (otherwise the check above could not tell them apart).
    EXPECT_GT(cv::norm(engine.mask1(), engine.mask2(), cv::NORM_INF), 0);
}

TEST_F(ImageSetPathsTest, StopWhileAStoredSetIsReadEndsTheRun) {
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    ASSERT_TRUE(save());
    // The stored set is restored (no analysis) or, without its final mask, analysed again.
    for (const bool analyse : {false, true}) {
        if (analyse) {
            // Removing the file sends the second round through analysis. The order false, true is
            // needed because the file is not put back.
            std::filesystem::remove(*store.getImageAt(0)->fileNameFor(kBlendedMaskFile));
        }
        ESCapturedImageSet reopened(&store, dir.root());
        // setLogSink hands back the sink it replaces. That one is put back right after the run,
        // because the next run logs the same trigger line and would be stopped again.
        const auto previous =
            setLogSink(std::make_shared<StopOnLine>(reopened, "Reading image orientation"));
        const bool processed = reopened.process(0, nullptr);
        setLogSink(previous);
        EXPECT_FALSE(processed) << analyse;
        EXPECT_TRUE(reopened.wasStopped()) << analyse;
        // The next run starts afresh.
        EXPECT_TRUE(reopened.process(0, nullptr)) << analyse;
        EXPECT_FALSE(reopened.wasStopped()) << analyse;
    }
}

TEST_F(ImageSetPathsTest, FailedCopyKeepsTheTemporaryCaptures) {
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    const std::string base = dir.path("image9_");
    // The second capture's destination can't be written.
    ASSERT_TRUE(makeDirectories(*ESImageDatabaseItem::fileNameFor(kSecondCaptureFile, base)));
    ScopedLogCapture log;
    EXPECT_FALSE(set.saveTemporaryFilesTo(base));
    EXPECT_EQ(temporaryFiles(),
              (std::vector<std::string>{"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"}));
}

TEST_F(ImageSetPathsTest, SaveWithoutANewNameWritesNothing) {
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    // The trigger refuses updates only, so the counter row can still be inserted by the call
    // below; after that, asking for a new name fails.
    runSql(store.databasePath(),
           "create trigger refuse before update on lastImageId begin select raise(abort, "
           "'refused'); end");
    store.getUniqueImageNameBase();  // the counter row exists from now on
    // Taken after the counter call, so the list holds only what was there before the save.
    const auto before = dir.fileNames();
    EXPECT_FALSE(save());
    EXPECT_EQ(dir.fileNames(), before);
    EXPECT_EQ(store.getNumImages(), 0);
    // Nothing was lost: once the counter works again the same set is saved.
    runSql(store.databasePath(), "drop trigger refuse");
    EXPECT_TRUE(save());
    EXPECT_EQ(store.getNumImages(), 1);
}

TEST_F(ImageSetPathsTest, SaveWhoseStoreRowFailsIsNotReportedAsSaved) {
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    store.getNumImages();  // the tables exist from now on
    // Here a name can still be had, and only the insertion of the set's row is refused, so the
    // failure comes at a later step than in the test above.
    runSql(store.databasePath(),
           "create trigger refuse before insert on images begin select raise(abort, "
           "'refused'); end");
    ScopedLogCapture log;
    EXPECT_FALSE(save());
    EXPECT_TRUE(log.contains("Insertion into database failed"));
    EXPECT_EQ(store.getNumImages(), 0);
}

TEST_F(ImageSetPathsTest, AnImplausibleStoredAlignmentIsRebuiltNotRendered) {
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    ASSERT_TRUE(save());
    const std::string homographyFile = *store.getImageAt(0)->fileNameFor(kHomographyFile);
    // The picture saved with the good alignment is the reference for the renders below.
    const cv::Mat stored =
        readJpegFile(*store.getImageAt(0)->fileNameFor(kFinalPictureFile))->CVMat();
    // The last element goes back to 1 because a homography is defined only up to a factor: the
    // identity times 1e9 would still be the identity, not an enlargement.
    const auto scaled = [](double factor) {
        cv::Mat h = cv::Mat::eye(3, 3, CV_64F) * factor;
        h.at<double>(2, 2) = 1;
        return h;
    };
    cv::Mat far = cv::Mat::eye(3, 3, CV_64F);
    // 1e300 is still a finite number, so a test for infinity or not-a-number alone would let it
    // pass.
    far.at<double>(0, 2) = 1e300;
    cv::Mat perspective = cv::Mat::eye(3, 3, CV_64F);
    // The divisor is 1 + 0.004 x: at x = 320 it is 2.28, which pulls that point in to about 140.
    perspective.at<double>(2, 0) = 0.004;
    struct Case {
        const char* what;
        cv::Mat homography;
    } cases[] = {
        {"all zeros", cv::Mat::zeros(3, 3, CV_64F)},
        {"moved 1e300 pixels", far},
        {"scaled a billion times", scaled(1e9)},
        {"strong perspective", perspective},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is well formed and complete; only its values can give it away.
        const auto bytes =
            encodeHomographies({c.homography, c.homography, c.homography, c.homography});
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(writeFileAtomically(homographyFile, bytes));
        ESCapturedImageSet reopened(&store, dir.root());
        ScopedLogCapture log;
        ASSERT_TRUE(reopened.process(0, nullptr));
        EXPECT_TRUE(log.contains("Stored homographies are implausible"));
        reopened.renderWithMask(reopened.getFinalMask());
        const cv::Mat rendered = reopened.getFinalImageFiltered()->CVMat();
        ASSERT_EQ(rendered.size(), stored.size());
        // The sum of differences over pixels times three is the mean error per colour value. Up to
        // 4 levels are allowed because the reference went through JPEG, which is not exact.
        EXPECT_LT(cv::norm(rendered, stored, cv::NORM_L1) / double(stored.total() * 3), 4.0);
    }
}

}  // namespace
}  // namespace nembrix
