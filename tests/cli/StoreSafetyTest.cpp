// The gallery commands on a shared, full or damaged documents directory: nothing lost, nothing
// falsely reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "ImageProcessing/SyntheticScene.h"
#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SqliteDatabase.h"
#include "test_support/ChildProcess.h"

namespace nembrix {
namespace {

cv::Size pictureSize(const std::string& path) {
    const auto picture = readJpegFile(path);
    return picture ? cv::Size(picture->pixelWidth(), picture->pixelHeight()) : cv::Size();
}

uintmax_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class StoreSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two sets of different sizes, so a capture that lands in the wrong set shows.
        ASSERT_TRUE(writeScenePictures(dir, {320, 240}, ImageOrientationUp, "a"));
        ASSERT_TRUE(writeScenePictures(dir, {256, 192}, ImageOrientationUp, "b"));
        makeDirectories(home());
    }

    std::string home() const { return dir.path("home"); }

    std::vector<std::string> gallery(const std::vector<std::string>& arguments) const {
        std::vector<std::string> words = {"--home", home(), "gallery"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }
    std::vector<std::string> addSet(const std::string& prefix) const {
        return gallery({"add", dir.path(prefix + "1.jpg"), dir.path(prefix + "2.jpg"),
                        dir.path(prefix + "back.jpg")});
    }

    // Runs under a file-size limit of `bytes` (rounded down to 512-byte blocks), as a full disk
    // does to the first file that would pass it; the write fails instead of killing the process.
    CommandOutcome withFileSizeLimit(uintmax_t bytes, const std::vector<std::string>& arguments) {
        const std::string script =
            "trap '' XFSZ; ulimit -f " + std::to_string(bytes / 512) + " && exec \"$0\" \"$@\"";
        return runNembrix(dir, arguments, {}, {"sh", "-c", script});
    }

    // Every listed set is whole: captures and masks of one size, the final picture that size
    // less the crop of the alignment margins, homography file complete.
    void expectEverySetWhole() {
        ESImageDatabase store(home());
        ASSERT_FALSE(store.loadFailed());
        for (int index = 0; index < store.getNumImages(); ++index) {
            const auto item = *store.getImageAt(index);
            const cv::Size size = pictureSize(*item.fileNameFor(kFirstCaptureFile));
            ASSERT_GT(size.area(), 0) << item.baseName();
            for (const int kind :
                 {kSecondCaptureFile, kBackgroundCaptureFile, kMask1File, kMask2File}) {
                EXPECT_EQ(pictureSize(*item.fileNameFor(kind)), size)
                    << item.baseName() << " kind " << kind;
            }
            const cv::Size final = pictureSize(*item.fileNameFor(kFinalPictureFile));
            EXPECT_TRUE(final.width <= size.width && final.width * 10 > size.width * 9 &&
                        final.height <= size.height && final.height * 10 > size.height * 9)
                << item.baseName() << " final " << final << " captures " << size;
            EXPECT_EQ(pictureSize(*item.fileNameFor(kBlendedMaskFile)), final) << item.baseName();
            EXPECT_EQ(fileSize(*item.fileNameFor(kHomographyFile)), 288u) << item.baseName();
        }
    }

    // Starts `nembrix --home HOME gallery check ARGUMENTS...` in the background.
    std::unique_ptr<ChildProcess> startCheck(const std::vector<std::string>& arguments,
                                             const std::string& name) const {
        std::vector<std::string> words = gallery({"check"});
        words.insert(words.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(
            NEMBRIX_CLI, words,
            std::vector<std::string>{"NEMBRIX_CONFIG_HOME=" + dir.path("config"),
                                     "XDG_STATE_HOME=" + dir.path("state")},
            dir.path(name));
    }

    // Writes the files of a new set, copies of the stored set 0's, as a save does before it
    // adds the set's row; the path base.
    std::string writeCopyOfFirstSet(ESImageDatabase& store) const {
        const auto model = *store.getImageAt(0);
        const auto base = store.getUniqueImageNameBase();
        EXPECT_TRUE(base);
        const std::string path = home() + "/" + base.value_or("none");
        for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
            const auto bytes = readFileBytes(*model.fileNameFor(kind));
            EXPECT_TRUE(bytes &&
                        writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kind, path), *bytes))
                << kind;
        }
        return path;
    }

    TempDir dir;
};

// A repair that waits for a save must read the list of sets once that save is done: the saved
// set is not the remains of a cut save.
TEST_F(StoreSafety, ARepairThatWaitedForASaveKeepsThatSet) {
    ASSERT_EQ(runNembrix(dir, addSet("a")).exitCode, 0);
    ESImageDatabase store(home());
    std::string saved;
    std::unique_ptr<ChildProcess> repair;
    {
        DocumentsLock save(home(), std::chrono::milliseconds(0));
        ASSERT_TRUE(save.held());
        repair = startCheck({"--files-only", "--repair"}, "repair");
        EXPECT_TRUE(
            repair->waitForErrorText("waiting for another nembrix", std::chrono::seconds(60)))
            << repair->errors();
        saved = writeCopyOfFirstSet(store);
        ASSERT_TRUE(store.insertImage(saved));
    }
    EXPECT_EQ(repair->exitCode(), 0) << repair->output() << repair->errors();
    EXPECT_EQ(repair->output().find("removed"), std::string::npos) << repair->output();
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, saved))) << kind;
    }
    EXPECT_EQ(ESImageDatabase(home()).getNumImages(), 2);
    expectEverySetWhole();
}

// A plain check does not read a folder halfway through a change: it waits, and then the set
// being saved is whole, not left over.
TEST_F(StoreSafety, ACheckWaitsForASaveUnderWay) {
    ASSERT_EQ(runNembrix(dir, addSet("a")).exitCode, 0);
    ESImageDatabase store(home());
    std::unique_ptr<ChildProcess> check;
    {
        DocumentsLock save(home(), std::chrono::milliseconds(0));
        ASSERT_TRUE(save.held());
        const std::string saved = writeCopyOfFirstSet(store);
        check = startCheck({"--files-only"}, "check");
        EXPECT_TRUE(
            check->waitForErrorText("waiting for another nembrix", std::chrono::seconds(60)))
            << check->output();
        ASSERT_TRUE(store.insertImage(saved));
    }
    EXPECT_EQ(check->exitCode(), 0) << check->output() << check->errors();
    EXPECT_EQ(check->output().find("left over\t"), std::string::npos) << check->output();
    EXPECT_NE(check->output().find("# sets: 2, not whole: 0, files left over: 0"),
              std::string::npos)
        << check->output();
}

// The pictures of a new set whose program was killed before saving it: a repair removes them,
// saying so, unless a running program still holds them.
TEST_F(StoreSafety, ARepairRemovesCaptureFoldersNoProgramHolds) {
    const std::string abandoned = home() + "/captures-Ab12Cd";
    makeDirectories(abandoned);
    ASSERT_TRUE(writeFileAtomically(abandoned + "/temp_1.jpg", std::string("picture")));
    const auto held = CaptureFolder::create(home());
    ASSERT_TRUE(held);
    ASSERT_TRUE(writeFileAtomically(held->file("temp_1.jpg"), std::string("picture")));

    const auto listed = runNembrix(dir, gallery({"check", "--files-only"}));
    EXPECT_NE(listed.output.find("unfinished set\tcaptures-Ab12Cd\n"), std::string::npos)
        << listed.output;
    EXPECT_TRUE(fileExists(abandoned + "/temp_1.jpg"));

    const auto repaired = runNembrix(dir, gallery({"check", "--files-only", "--repair"}));
    EXPECT_EQ(repaired.exitCode, 0) << repaired.output << repaired.errors;
    EXPECT_NE(repaired.output.find("removing\tcaptures-Ab12Cd\tpictures of a set whose program "
                                   "ended before saving it\nremoved\tcaptures-Ab12Cd\n"),
              std::string::npos)
        << repaired.output;
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_TRUE(fileExists(held->file("temp_1.jpg")));
    EXPECT_EQ(repaired.output.find("unfinished set"), std::string::npos)
        << "a folder a running program holds is neither removed nor listed: " << repaired.output;
}

TEST_F(StoreSafety, TwoAddsAtOnceEachStoreTheirOwnSet) {
    // Both start together; the second waits for the first instead of sharing its temporary
    // captures.
    const std::string script =
        "\"$0\" --home \"$1\" gallery add \"$2\" \"$3\" \"$4\" & a=$!; "
        "\"$0\" --home \"$1\" gallery add \"$5\" \"$6\" \"$7\" & b=$!; "
        "wait $a; ra=$?; wait $b; rb=$?; exit $((ra * 16 + rb))";
    const auto outcome =
        runNembrix(dir,
                   {home(), dir.path("a1.jpg"), dir.path("a2.jpg"), dir.path("aback.jpg"),
                    dir.path("b1.jpg"), dir.path("b2.jpg"), dir.path("bback.jpg")},
                   {}, {"sh", "-c", script});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    ESImageDatabase store(home());
    ASSERT_EQ(store.getNumImages(), 2);
    std::set<int> widths;
    for (int index = 0; index < 2; ++index) {
        widths.insert(pictureSize(*store.getImageAt(index)->fileNameFor(kFirstCaptureFile)).width);
    }
    EXPECT_EQ(widths, (std::set<int>{256, 320}));
    expectEverySetWhole();
}

TEST_F(StoreSafety, CheckFindsSetsThatAreNotWholeAndLeftOverFiles) {
    ASSERT_EQ(runNembrix(dir, addSet("a")).exitCode, 0);
    ASSERT_EQ(runNembrix(dir, addSet("b")).exitCode, 0);
    const auto whole = runNembrix(dir, gallery({"check"}));
    EXPECT_EQ(whole.exitCode, 0) << whole.output << whole.errors;
    EXPECT_EQ(whole.output,
              "0\timage1_\twhole\n1\timage2_\twhole\n"
              "# sets: 2, not whole: 0, files left over: 0\n");

    // Set 0 gets set 1's first picture; set 1's photo is turned over; a file of no set appears.
    std::filesystem::copy_file(home() + "/image2_1.jpg", home() + "/image1_1.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    const auto photo = readJpegFile(home() + "/image2_final.jpg");
    ASSERT_TRUE(photo);
    cv::Mat turned;
    cv::flip(photo->pixels(), turned, -1);
    ASSERT_TRUE(writeJpegFile(home() + "/image2_final.jpg", Picture(turned, ImageOrientationUp)));
    ASSERT_TRUE(writeFileAtomically(home() + "/image7_mask1.jpg", std::string("x")));
    const auto broken = runNembrix(dir, gallery({"check"}));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.output.find("0\timage1_\tsecond picture 320x240, first 256x192"),
              std::string::npos)
        << broken.output;
    EXPECT_NE(broken.output.find("1\timage2_\treopened, its photo differs"), std::string::npos)
        << broken.output;
    EXPECT_NE(broken.output.find("left over\timage7_mask1.jpg"), std::string::npos);
}

TEST_F(StoreSafety, RepairRemovesLeftoversOnlyWhenTheLibraryVouchesForThem) {
    ASSERT_EQ(runNembrix(dir, addSet("a")).exitCode, 0);
    ASSERT_EQ(runNembrix(dir, addSet("b")).exitCode, 0);
    ASSERT_EQ(runNembrix(dir, gallery({"delete", "1"})).exitCode, 0);
    // What a killed deletion or save leaves: files of a number the library handed out, a
    // half-written file.
    ASSERT_TRUE(writeFileAtomically(home() + "/image2_final.jpg", std::string("x")));
    ASSERT_TRUE(writeFileAtomically(home() + "/image1_mask1.jpg.tmp-Ab12Cd", std::string("x")));
    const auto repaired = runNembrix(dir, gallery({"check", "--files-only", "--repair"}));
    EXPECT_EQ(repaired.exitCode, 0) << repaired.output << repaired.errors;
    EXPECT_NE(
        repaired.output.find("removed\timage1_mask1.jpg.tmp-Ab12Cd\nremoved\timage2_final.jpg\n"),
        std::string::npos)
        << repaired.output;
    EXPECT_FALSE(fileExists(home() + "/image2_final.jpg"));
    EXPECT_FALSE(fileExists(home() + "/image2_effectQueue.dat"));
    EXPECT_TRUE(fileExists(home() + "/image1_final.jpg"));

    // A number the library never handed out: its database was emptied or replaced, and such
    // files may be all that is left of its photos. They are reported and kept.
    ASSERT_TRUE(writeFileAtomically(home() + "/image9_final.jpg", std::string("x")));
    const auto kept = runNembrix(dir, gallery({"check", "--files-only", "--repair"}));
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.output.find("left over\timage9_final.jpg"), std::string::npos) << kept.output;
    EXPECT_NE(kept.output.find("kept: the photo library was emptied or replaced"),
              std::string::npos)
        << kept.output;
    EXPECT_TRUE(fileExists(home() + "/image9_final.jpg"));
}

TEST_F(StoreSafety, ABusyDirectoryOrDatabaseIsWaitedForThenAnError) {
    ASSERT_EQ(runNembrix(dir, addSet("a")).exitCode, 0);
    const std::vector<std::string> shortWait = {"NEMBRIX_LOCK_TIMEOUT=0.3"};
    {
        // Another process changing the directory: a change waits, says so, then gives up.
        DocumentsLock held(home(), std::chrono::milliseconds(0));
        ASSERT_TRUE(held.held()) << held.error();
        const auto deleted = runNembrix(dir, gallery({"delete", "0"}), shortWait);
        EXPECT_EQ(deleted.exitCode, 1);
        EXPECT_NE(deleted.errors.find("waiting for another nembrix"), std::string::npos)
            << deleted.errors;
        EXPECT_NE(deleted.errors.find("still in use"), std::string::npos) << deleted.errors;
        // A reader does not wait for the lock.
        EXPECT_EQ(runNembrix(dir, gallery({"list"}), shortWait).exitCode, 0);
    }
    EXPECT_EQ(ESImageDatabase(home()).getNumImages(), 1);
    {
        // A database locked by another connection is an error, not an empty gallery.
        auto other = SqliteDatabase::open(home() + "/images.db");
        ASSERT_TRUE(other && other->execute("begin exclusive"));
        const auto listed = runNembrix(dir, gallery({"list"}), shortWait);
        EXPECT_EQ(listed.exitCode, 1);
        EXPECT_EQ(listed.output, "");
        EXPECT_NE(listed.errors.find("locked"), std::string::npos) << listed.errors;
        other->execute("rollback");
    }
    EXPECT_EQ(runNembrix(dir, gallery({"delete", "0"})).exitCode, 0);
}

TEST_F(StoreSafety, AFullDiskFailsTheSaveAndLeavesNoPartialSet) {
    // A smooth background with a noisy subject standing left in picture 1 and right in picture
    // 2: the final picture shows both and is the largest file of the set. Measure a set, then
    // limit files to a size between its captures and its final picture: the temporary captures
    // fit, the save's final picture does not.
    cv::Mat background(240, 320, CV_8UC3);
    for (int y = 0; y < background.rows; ++y) {
        background.row(y).setTo(cv::Scalar(60 + y / 2, 90, 120));
    }
    cv::Mat picture1 = background.clone(), picture2 = background.clone();
    cv::randu(picture1(cv::Rect(20, 60, 100, 120)), 0, 255);
    cv::randu(picture2(cv::Rect(200, 60, 100, 120)), 0, 255);
    ASSERT_TRUE(writeJpegFile(dir.path("n1.jpg"), picture1, ImageOrientationUp));
    ASSERT_TRUE(writeJpegFile(dir.path("n2.jpg"), picture2, ImageOrientationUp));
    ASSERT_TRUE(writeJpegFile(dir.path("nback.jpg"), background, ImageOrientationUp));
    ASSERT_EQ(runNembrix(dir, addSet("n")).exitCode, 0);
    const auto item = *ESImageDatabase(home()).getImageAt(0);
    const uintmax_t capture = std::max({fileSize(*item.fileNameFor(kFirstCaptureFile)),
                                        fileSize(*item.fileNameFor(kSecondCaptureFile)),
                                        fileSize(*item.fileNameFor(kBackgroundCaptureFile))});
    const uintmax_t final = fileSize(*item.fileNameFor(kFinalPictureFile));
    ASSERT_GT(final, capture + 1024) << "the scene no longer makes a larger final picture";
    const uintmax_t limit = (capture + final) / 2;
    const auto before = readFileBytes(*item.fileNameFor(kFinalPictureFile));

    const auto added = withFileSizeLimit(limit, addSet("n"));
    EXPECT_EQ(added.exitCode, 6) << added.errors;
    EXPECT_NE(added.errors.find("could not be saved"), std::string::npos) << added.errors;
    EXPECT_EQ(ESImageDatabase(home()).getNumImages(), 1);
    for (const auto& name : dir.fileNames()) {
        EXPECT_EQ(name.rfind("image2_", 0), std::string::npos) << name;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("image1_", 0) != 0) {
            left.push_back(name);
        }
    }
    std::sort(left.begin(), left.end());
    // The captures stay in their own folder for another try.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].rfind("captures-", 0), 0u) << left[0];
    EXPECT_EQ(std::vector<std::string>(left.begin() + 1, left.end()),
              (std::vector<std::string>{"images.db", "nembrix.lock"}));
    for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"}) {
        EXPECT_TRUE(fileExists(home() + "/" + left[0] + "/" + name)) << name;
    }
    EXPECT_NE(added.errors.find("The disk is full"), std::string::npos) << added.errors;

    // Reopening under the same limit cannot write the final picture: a failure, and the stored
    // final picture is the old one.
    const auto opened =
        withFileSizeLimit(limit, gallery({"open", "0", "--effect", "ColorInvertEffect"}));
    EXPECT_EQ(opened.exitCode, 6) << opened.errors;
    EXPECT_EQ(readFileBytes(*item.fileNameFor(kFinalPictureFile)), before);
    expectEverySetWhole();
}

TEST_F(StoreSafety, AnUnreadableStoreIsAnErrorNotAnEmptyGallery) {
    std::ofstream(dir.path("plain-file")) << "not a folder";
    const std::string damaged = dir.path("damaged");
    makeDirectories(damaged);
    std::ofstream(damaged + "/images.db") << std::string(4096, 'x');
    struct Case {
        std::string home;
        const char* message;
    };
    const Case cases[] = {
        {dir.path("plain-file"), "not a folder"},
        {damaged, "can't read the store"},
    };
    for (const auto& c : cases) {
        for (const char* subcommand : {"list", "delete"}) {
            const auto outcome = runNembrix(dir, {"--home", c.home, "gallery", subcommand, "0"});
            EXPECT_NE(outcome.exitCode, 0) << c.home << " " << subcommand;
            EXPECT_EQ(outcome.output, "");
            EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
        }
    }
    EXPECT_EQ(runNembrix(dir, {"--home", "", "gallery", "list"}).exitCode, 2);
}

TEST_F(StoreSafety, AnEmptiedDatabaseNeverReusesAnOldSetsFiles) {
    ASSERT_EQ(runNembrix(dir, addSet("a")).exitCode, 0);
    const auto first = *ESImageDatabase(home()).getImageAt(0);
    const auto finalBefore = readFileBytes(*first.fileNameFor(kFinalPictureFile));
    // A zero-byte database: the counter starts again from nothing.
    std::filesystem::resize_file(home() + "/images.db", 0);
    const auto added = runNembrix(dir, gallery({"add", dir.path("b1.jpg"), dir.path("b2.jpg")}));
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    ESImageDatabase store(home());
    ASSERT_EQ(store.getNumImages(), 1);
    const auto second = *store.getImageAt(0);
    EXPECT_NE(second.baseName(), first.baseName());
    EXPECT_EQ(readFileBytes(*first.fileNameFor(kFinalPictureFile)), finalBefore);
    // The new two-shot set has no background of its own and picked up none.
    EXPECT_FALSE(fileExists(*second.fileNameFor(kBackgroundCaptureFile)));
    EXPECT_EQ(pictureSize(*second.fileNameFor(kFirstCaptureFile)), cv::Size(256, 192));
}

}  // namespace
}  // namespace nembrix
