/*
 * Follows an image set from capture through process, render and save to reopening from the store.
 * process(-1) works on new captures, while process with an index reads a stored set back. The
 * tests tell a quick restore from a full analysis by the progress fractions and log lines, and
 * check which files are written, kept or cleaned up. Fixture tests have their own folder, database
 * and set; a second set on the same store plays the part of a later start or another program.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "ImageProcessing/SyntheticScene.h"
#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {

// Keeps the progress values in the order they arrive. A run that reports nothing below 0.9 has
// skipped the analysis.
class RecordingReceiver : public ProgressReceiver {
  public:
    void updateProgressFromEngine(float fraction) override { fractions.push_back(fraction); }
    std::vector<float> fractions;
};

// The scene is made on first use and shared, as the tests only read it.
const SyntheticScene& scene() {
    static const SyntheticScene instance = makeSyntheticScene({320, 240});
    return instance;
}

class ImageSetTest : public ::testing::Test {
  protected:
    ImageSetTest() : store(dir.root()), set(&store, dir.root()) {}

    // All captures get the same tag, and the set is told it separately, because saving tags the
    // mask with capturedOrientation(). An assertion that fails in here ends this helper, not the
    // test.
    void capture(bool withBackground) {
        const ImageOrientation tag = ImageOrientationRight;
        set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene().picture1, tag)));
        set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene().picture2, tag)));
        if (withBackground) {
            set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene().background, tag)));
        }
        set.storeCapturedOrientation(tag);
        ASSERT_TRUE(set.writeTemporaryFiles());
    }

    // Processes the captured new set, renders it and saves it; true when it was stored.
    bool processAndSave(bool withBackground) {
        if (!set.process(-1, &receiver)) {
            return false;
        }
        // Without a background the set offers two masks to choose from, so one is installed before
        // the final mask is rendered and saved.
        if (!withBackground) {
            set.selectOptionMask1();
        }
        set.renderWithMask(set.getFinalMask());
        // Depends on the render just above; without a picture nothing is saved.
        const auto final = set.getFinalImageFiltered();
        if (!final) {
            return false;
        }
        return set.save(*final,
                        Picture::imageWithCVMat(set.getFinalMask(), set.capturedOrientation()));
    }

    // Both the item and its file name are dereferenced unchecked, so index must be a stored set.
    std::string file(int index, int kind) { return *store.getImageAt(index)->fileNameFor(kind); }

    // Modification stamps (with nanoseconds) of every file of the set, by kind.
    std::map<int, timespec> stamps(int index) {
        // A file that does not exist gets no entry, so the size of the map tells how many of the
        // eleven kinds are present.
        std::map<int, timespec> result;
        for (int kind = 1; kind <= 11; ++kind) {
            struct stat info {};
            if (::stat(file(index, kind).c_str(), &info) == 0) {
                result[kind] = info.st_mtim;
            }
        }
        return result;
    }

    // Declared in the order of use: store and set need the folder while they are built and are
    // destroyed before it.
    TempDir dir;
    ESImageDatabase store;
    ESCapturedImageSet set;
    RecordingReceiver receiver;
};

// Whole seconds are not enough, since a test may write a file twice within one second.
bool sameStamp(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

TEST_F(ImageSetTest, NewSetWithBackgroundStoresAllElevenFiles) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));
    ASSERT_EQ(store.getNumImages(), 1);
    for (int kind = 1; kind <= 11; ++kind) {
        EXPECT_TRUE(fileExists(file(0, kind))) << kind;
    }
    // Four matrices of nine 8-byte numbers: 4 x 9 x 8 = 288.
    EXPECT_EQ(std::filesystem::file_size(file(0, kHomographyFile)), 288u);
    // A successful save gives up the temporary folder: the set no longer names one, and no folder
    // with the capture prefix is left behind.
    EXPECT_EQ(set.temporaryFolder(), "");
    EXPECT_TRUE(CaptureFolder::abandoned(dir.root()).empty());
    for (const auto& name : dir.fileNames()) {
        // rfind with position 0 matches only at the start of the name, so this is a test for the
        // prefix.
        EXPECT_EQ(name.rfind(CaptureFolder::kPrefix, 0), std::string::npos) << name;
    }
    const auto final = readJpegFile(file(0, kFinalPictureFile));
    ASSERT_TRUE(final);
    EXPECT_EQ(final->imageOrientation(), ImageOrientationRight);
    const auto mask = readJpegFile(file(0, kBlendedMaskFile));
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->isGrey());
    EXPECT_EQ(mask->pixels().size(), final->pixels().size());
}

TEST_F(ImageSetTest, NewSetWithoutBackgroundHasNoBackgroundFile) {
    capture(false);
    ASSERT_TRUE(processAndSave(false));
    // The background is the optional capture; its absence must not keep the other files from being
    // stored.
    EXPECT_FALSE(fileExists(file(0, kBackgroundCaptureFile)));
    EXPECT_TRUE(fileExists(file(0, kFirstCaptureFile)));
    EXPECT_TRUE(fileExists(file(0, kHomographyFile)));
}

TEST_F(ImageSetTest, VanishedTemporaryFilesFailTheSaveInsteadOfStoringAPartialSet) {
    capture(true);
    ASSERT_TRUE(set.process(-1, &receiver));
    set.renderWithMask(set.getFinalMask());
    // Noted before the save, to check afterwards that the problem message tells the user which
    // folder was meant.
    const std::string folder = set.temporaryFolder();
    // Removed by someone else while the set was on screen.
    std::filesystem::remove(set.temporaryFilePath("temp_2.jpg"));
    ScopedLogCapture log;
    EXPECT_EQ(set.saveSet(*set.getFinalImageFiltered(),
                          Picture::imageWithCVMat(set.getFinalMask(), set.capturedOrientation())),
              SaveOutcome::Failed);
    EXPECT_TRUE(
        log.contains("onSave: problem with temporary files. Compressing RAM images to jpegs"));
    EXPECT_EQ(set.lastSaveProblem().kind, SaveProblem::Kind::CapturesMissing);
    EXPECT_NE(set.lastSaveProblem().message.find(folder), std::string::npos)
        << set.lastSaveProblem().message;
    EXPECT_EQ(store.getNumImages(), 0);
    // No file of the set that was not stored; what is left of the captures stays.
    for (const auto& name : dir.fileNames()) {
        // image1_ is how the first stored set's file names begin, so finding one would mean a
        // partial set was left.
        EXPECT_EQ(name.rfind("image1_", 0), std::string::npos) << name;
    }
    EXPECT_TRUE(fileExists(set.temporaryFilePath("temp_1.jpg")));
}

TEST_F(ImageSetTest, EachSetKeepsItsTemporaryCapturesToItself) {
    // A second set in the same documents folder (another program) writes and clears its own.
    capture(true);
    // Kept as a copy because the set forgets its folder once it is saved, and the last check still
    // needs the path.
    const std::string mine = set.temporaryFolder();
    {
        ESCapturedImageSet other(&store, dir.root());
        other.setImage1(
            ESCapturedImage::initWithUIImage(Picture(scene().picture2, ImageOrientationUp)));
        other.setImage2(
            ESCapturedImage::initWithUIImage(Picture(scene().picture1, ImageOrientationUp)));
        ASSERT_TRUE(other.writeTemporaryFiles());
        EXPECT_NE(other.temporaryFolder(), mine);
        // Held by their sets: neither folder counts as abandoned.
        EXPECT_TRUE(CaptureFolder::abandoned(dir.root()).empty());
        // Clearing this set must remove its own files only; the loop below looks for those of the
        // first set.
        other.clear();
        EXPECT_FALSE(std::filesystem::exists(other.temporaryFolder()));
    }
    for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"}) {
        EXPECT_TRUE(fileExists(set.temporaryFilePath(name))) << name;
    }
    ASSERT_TRUE(processAndSave(true));
    EXPECT_FALSE(std::filesystem::exists(mine));
}

TEST_F(ImageSetTest, StoredSetIsRestoredWithItsMaskKeptExactly) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));
    // Decoded from the same file that the reopened set reads, so the two can match exactly despite
    // JPEG; a second encoding or a resize on the way would show.
    const auto storedMask = readJpegFile(file(0, kBlendedMaskFile))->CVGrayscaleMat();

    ESCapturedImageSet reopened(&store, dir.root());
    RecordingReceiver quiet;
    ScopedLogCapture log;
    ASSERT_TRUE(reopened.process(0, &quiet));
    EXPECT_TRUE(log.contains("Reading image orientation: Right"));
    EXPECT_FALSE(log.contains("previous final mask was invalid"));
    // The restore path does no analysis: only the final steps (0.90 and later) report.
    ASSERT_FALSE(quiet.fractions.empty());
    EXPECT_GE(*std::min_element(quiet.fractions.begin(), quiet.fractions.end()), 0.9f);
    EXPECT_EQ(reopened.capturedOrientation(), ImageOrientationRight);
    EXPECT_EQ(cv::norm(reopened.getFinalMask(), storedMask, cv::NORM_INF), 0.0);
    reopened.renderWithMask(reopened.getFinalMask());
    EXPECT_EQ(reopened.getFinalImage().size(), storedMask.size());
}

// Restoring needs to know that the set has a background, not its pixels: with the background's
// picture data cut off (its header intact) the reopened set renders exactly as before.
TEST_F(ImageSetTest, RestoringReadsOnlyTheBackgroundsHeader) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));
    // Each call opens a new set from the store, so the second render can't profit from anything
    // the first one loaded. The checks inside don't stop the test, because a lambda that returns a
    // value can't use the ASSERT macros.
    const auto render = [&] {
        ESCapturedImageSet reopened(&store, dir.root());
        RecordingReceiver quiet;
        EXPECT_TRUE(reopened.process(0, &quiet));
        // Only the final steps report: there was no analysis.
        for (float fraction : quiet.fractions) {
            EXPECT_GE(fraction, 0.9f);
        }
        reopened.renderWithMask(reopened.getFinalMask());
        // The copy has its own pixels and stays valid after the reopened set is gone.
        return reopened.getFinalImage().clone();
    };
    const cv::Mat intact = render();
    const std::string background = file(0, kBackgroundCaptureFile);
    Bytes bytes = *readFileBytes(background);
    // A third of the file keeps the JPEG header, which is enough to show that a background exists.
    bytes.resize(bytes.size() / 3);
    ASSERT_TRUE(writeFileAtomically(background, bytes));
    ASSERT_FALSE(readJpegFile(background)) << "the cut file no longer decodes";
    const cv::Mat cut = render();
    ASSERT_FALSE(intact.empty());
    EXPECT_EQ(cut.size(), intact.size());
    EXPECT_EQ(cv::norm(cut, intact, cv::NORM_INF), 0.0);
}

TEST_F(ImageSetTest, MissingFinalMaskSendsTheSetThroughAnalysis) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));
    // With this one file gone the stored homographies and other masks are not used either: the set
    // is worked out anew, as the log lines below confirm.
    std::filesystem::remove(file(0, kBlendedMaskFile));
    ESCapturedImageSet reopened(&store, dir.root());
    RecordingReceiver progress;
    ScopedLogCapture log;
    ASSERT_TRUE(reopened.process(0, &progress));
    EXPECT_TRUE(
        log.contains("Final mask has invalid size. We must recalculate everything from scratch"));
    EXPECT_TRUE(log.contains("previous final mask was invalid, we must take the new one"));
    EXPECT_FALSE(progress.fractions.empty());
    EXPECT_EQ(reopened.getFinalMask().size(), reopened.getProcessedImage1().size());
}

TEST_F(ImageSetTest, WrongSizedFinalMaskIsReplacedButHomographiesAreKept) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));
    // A readable mask of the wrong size, unlike the missing one in the test above: here only the
    // final mask is made again.
    ASSERT_TRUE(writeJpegFile(file(0, kBlendedMaskFile), cv::Mat(10, 12, CV_8UC1, cv::Scalar(255)),
                              ImageOrientationRight));
    ESCapturedImageSet reopened(&store, dir.root());
    RecordingReceiver progress;
    ScopedLogCapture log;
    ASSERT_TRUE(reopened.process(0, &progress));
    // This line would announce the full analysis; the next one reports only that the final mask is
    // replaced.
    EXPECT_FALSE(log.contains("Final mask has invalid size"));
    EXPECT_TRUE(log.contains("previous final mask was invalid, we must take the new one"));
    // Stored masks and homographies were reused: only the final steps report.
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_GE(*std::min_element(progress.fractions.begin(), progress.fractions.end()), 0.9f);
    EXPECT_EQ(reopened.getFinalMask().size(), reopened.getProcessedImage1().size());
}

TEST_F(ImageSetTest, ReopenedSetSaveRewritesOnlyItsResultFiles) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));
    // Stamps are taken before the set is reopened, so a write during process() would be noticed as
    // well as one during the save.
    const auto before = stamps(0);
    ASSERT_EQ(before.size(), 11u);

    ESCapturedImageSet reopened(&store, dir.root());
    ASSERT_TRUE(reopened.process(0, nullptr));
    reopened.renderWithMask(reopened.getFinalMask());
    // save() gives false here although it writes files: no new set was added, and the count stays
    // at one. Its result alone therefore doesn't tell a failure from an update.
    EXPECT_FALSE(reopened.save(
        *reopened.getFinalImageFiltered(),
        Picture::imageWithCVMat(reopened.getFinalMask(), reopened.capturedOrientation())));
    EXPECT_EQ(store.getNumImages(), 1);
    const auto after = stamps(0);
    ASSERT_EQ(after.size(), 11u);
    for (int kind = 1; kind <= 11; ++kind) {
        // Kinds 6, 8, 9, 10 and 11 are results and are written again; 1 to 5 and 7, the captures
        // among them, must keep their stamps.
        const bool rewritten = kind == 6 || kind >= 8;
        EXPECT_EQ(!sameStamp(before.at(kind), after.at(kind)), rewritten) << "kind " << kind;
    }
}

TEST_F(ImageSetTest, UnknownIndexFailsWithoutTouchingAnything) {
    for (int i = 0; i < 3; ++i) {
        capture(false);
        ASSERT_TRUE(processAndSave(false));
        // clear() makes the set new again, so each round stores another item; afterwards positions
        // 0 to 2 exist and 5 does not.
        set.clear();
    }
    ScopedLogCapture log;
    EXPECT_FALSE(set.process(5, nullptr));
    EXPECT_TRUE(log.contains("Can't open item at position 5!"));
    // A save aimed at a set that no longer exists writes nothing.
    const auto namesBefore = dir.fileNames();
    // Relies on the failed process(5) above, which leaves the set without a valid item. The
    // matrices are not filled, since their content must never reach a file.
    EXPECT_FALSE(set.save(Picture(cv::Mat(4, 4, CV_8UC3), 0), Picture(cv::Mat(4, 4, CV_8UC1), 0)));
    EXPECT_TRUE(log.contains("Error! can't acquire current database item!"));
    EXPECT_EQ(dir.fileNames(), namesBefore);
}

TEST_F(ImageSetTest, NewSetGetsAFreshEffectHolderAndTheFilteredPictureIsCached) {
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    set.effectsQueue()->setFilterByType(20);  // sepia
    auto oldHolder = set.effectsQueue();
    set.renderWithMask(set.getFinalMask());
    const auto first = set.getFinalImageFiltered();
    const auto again = set.getFinalImageFiltered();
    ASSERT_TRUE(first && again);
    // Equal data addresses mean that both calls gave the same cached pixels, not two equal
    // pictures.
    EXPECT_EQ(first->pixels().data, again->pixels().data);

    // Changing only the value keeps the cache; installing an effect renews it.
    set.effectsQueue()->setFilterValue(0.5f);
    // A caller that changes only the value still gets the old picture until an effect is installed
    // or the set is rendered.
    EXPECT_EQ(set.getFinalImageFiltered()->pixels().data, first->pixels().data);
    set.effectsQueue()->setFilterByType(24);
    const auto inverted = set.getFinalImageFiltered();
    // Comparing addresses is sound because first still holds its pixels, so a new picture can't
    // land in the same memory.
    EXPECT_NE(inverted->pixels().data, first->pixels().data);
    // A render renews it too.
    set.renderWithMask(set.getFinalMask());
    EXPECT_NE(set.getFinalImageFiltered()->pixels().data, inverted->pixels().data);

    set.clear();
    capture(true);
    ASSERT_TRUE(set.process(-1, nullptr));
    // Effects chosen for one set must not carry over: after clear() and a new run there is another
    // holder, with no effects in it.
    EXPECT_NE(set.effectsQueue(), oldHolder);
    EXPECT_EQ(set.effectsQueue()->itemCount(), 0u);
}

TEST_F(ImageSetTest, EmptinessFollowsTheCaptures) {
    EXPECT_TRUE(set.isEmpty());
    set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene().background, 0)));
    EXPECT_FALSE(set.isEmpty());
    // Only the capture is cleared, not the set, so emptiness depends on what a capture holds and
    // not on whether one was assigned.
    set.imageBack()->clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(ESCapturedImageSet::areCoordinatesSwapped(3));
    EXPECT_FALSE(ESCapturedImageSet::areCoordinatesSwapped(4));
    EXPECT_FALSE(ESCapturedImageSet::areCoordinatesSwapped(9));
}

TEST_F(ImageSetTest, HomographyFilesOfTheWrongLengthCountAsAbsent) {
    capture(true);
    ASSERT_TRUE(processAndSave(true));  // the save takes the engine's homographies
    // The file saved here serves as the good one; the loop changes its length by one byte either
    // way, so that only the exact length passes.
    ASSERT_TRUE(set.saveHomography(dir.path("h.dat")));
    const auto bytes = *readFileBytes(dir.path("h.dat"));
    ASSERT_EQ(bytes.size(), 288u);
    for (size_t size : {287u, 289u}) {
        Bytes changed = bytes;
        changed.resize(size);
        ASSERT_TRUE(writeFileAtomically(dir.path("bad.dat"), changed));
        EXPECT_FALSE(set.loadHomography(dir.path("bad.dat"))) << size;
        // A refused file also drops the homographies held before, so a failed load never leaves
        // old ones in use.
        for (const auto& h : set.homographies()) {
            EXPECT_TRUE(h.empty());
        }
    }
    EXPECT_FALSE(set.loadHomography(dir.path("missing.dat")));
    // A good file must load again after the failures, which shows that they leave no lasting
    // state.
    ASSERT_TRUE(set.loadHomography(dir.path("h.dat")));
    for (const auto& h : set.homographies()) {
        EXPECT_EQ(h.size(), cv::Size(3, 3));
    }
    // Saving without homographies refuses with the save's log line.
    set.loadHomography(dir.path("missing.dat"));
    ScopedLogCapture log;
    EXPECT_FALSE(set.saveHomography(dir.path("none.dat")));
    EXPECT_TRUE(log.contains("onSave: homography matrices are invalid, can't save!"));
    // The refusal comes before the file is opened for writing, so not even an empty one appears.
    EXPECT_FALSE(fileExists(dir.path("none.dat")));
}

TEST(ImageSetInstance, IsOneObjectEvenWhenFirstAskedFromManyThreads) {
    // Each thread writes only its own slot and the vector keeps its size, so no lock is needed.
    std::vector<ESCapturedImageSet*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value, because the loop changes i while the threads start.
        threads.emplace_back([&seen, i] { seen[i] = &ESCapturedImageSet::instance(); });
    }
    for (auto& thread : threads) {
        // All threads are joined before the slots are read; reading earlier would race with the
        // writes.
        thread.join();
    }
    for (auto* pointer : seen) {
        EXPECT_EQ(pointer, seen[0]);
    }
}
