/*
 * Runs the gallery's list, delete and thumbnails commands on a home that the fixture fills
 * directly through the store, without the program. The three sets differ in which files they have,
 * so the listing, the deletion and the missing-photo case can each be told apart. Changes are then
 * checked from outside, by listing again and by looking for the files on disk.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliRunner.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"
#include "test_support/Pictures.h"

namespace nembrix {
namespace {

// Runs `nembrix --home HOME gallery ARGUMENTS` (words split at spaces).
CommandOutcome runGallery(const TempDir& temp, const std::string& home,
                          const std::string& arguments) {
    // The home is named before the command, so the tests never touch the user's own gallery.
    std::vector<std::string> words = {"--home", home, "gallery"};
    const auto more = wordsOf(arguments);
    words.insert(words.end(), more.begin(), more.end());
    return runNembrix(temp, words);
}

// A home with three stored sets: image1_ complete, image2_ with only its captures and final
// picture, image3_ without any file.
class GalleryCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder has to exist before the store is opened in it.
        makeDirectories(home());
        ESImageDatabase store(home(), &userDefaults_);
        for (const auto& kinds : {std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                  std::vector<int>{1, 2, 8}, std::vector<int>{}}) {
            // The store gives a bare name such as "image1_"; the files and the insertion need it
            // with the folder in front.
            const std::string base = home() + "/" + *store.getUniqueImageNameBase();
            for (const int kind : kinds) {
                // Every kind gets the same JPEG content, even the effect queue's .dat file, which
                // is enough for tests that only ask whether a file exists.
                writeJpegFile(*ESImageDatabaseItem::fileNameFor(kind, base),
                              Picture(makeTestCard(800, 600), ImageOrientationRight));
            }
            ASSERT_TRUE(store.insertImage(base));
        }
    }

    std::string home() const { return temp_.path("home"); }
    std::string file(const std::string& name) const { return home() + "/" + name; }

    TempDir temp_;
    // Must stay declared after temp_, because members are initialised in the order of declaration
    // and this one needs the folder's path.
    Settings userDefaults_{temp_.path("defaults.json")};
};

TEST_F(GalleryCommandTest, ListShowsIndexKeyBaseNameAndExistingFiles) {
    const auto result = runGallery(temp_, home(), "list");
    EXPECT_EQ(result.exitCode, 0);
    // Searching backwards from position 0 can only match at the start, so this checks how the
    // output begins. The lines starting with "#" don't appear among the outputLines compared
    // below.
    EXPECT_EQ(result.output.rfind("# index\tkey\tbase name\tfiles present\n# files: 1 first", 0),
              0u)
        << result.output;
    EXPECT_NE(result.output.find("8 photo"), std::string::npos);
    EXPECT_EQ(outputLines(result.output), (std::vector<std::string>{
                                              "0\t1\timage1_\t1,2,3,4,5,6,7,8,9,10,11",
                                              "1\t2\timage2_\t1,2,8",
                                              "2\t3\timage3_\t-",
                                          }));
}

// Indexes are positions, so deleting 0 first would move set 2 to position 1. Going from the
// highest down keeps the remaining numbers valid.
TEST_F(GalleryCommandTest, DeleteRemovesSetsHighestFirstWithAllTheirFiles) {
    const auto result = runGallery(temp_, home(), "delete 0 2");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(outputLines(result.output),
              (std::vector<std::string>{"deleted 2\t3\timage3_", "deleted 0\t1\timage1_"}));
    // The set left over moves from index 1 to 0 but keeps its key 2.
    EXPECT_EQ(outputLines(runGallery(temp_, home(), "list").output),
              std::vector<std::string>{"0\t2\timage2_\t1,2,8"});
    EXPECT_FALSE(fileExists(file("image1_1.jpg")));
    EXPECT_FALSE(fileExists(file("image1_finalThumbL.jpg")));
    EXPECT_FALSE(fileExists(file("image1_effectQueue.dat")));
}

// Exit 2 is for malformed words, 1 for an index without a set and 3 for image3_, which has no
// photo to read. "delete 0 3" must leave set 0 alone too, though that index is valid.
TEST_F(GalleryCommandTest, BadArgumentsChangeNothing) {
    const struct {
        const char* arguments;
        int exitCode;
    } cases[] = {
        {"", 2},           {"frobnicate", 2},   {"delete", 2},     {"delete x", 2},
        {"delete -1", 2},  {"delete 0 3", 1},   {"thumbnails", 2}, {"thumbnails 7", 1},
        {"list extra", 2}, {"thumbnails 2", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runGallery(temp_, home(), c.arguments).exitCode, c.exitCode) << c.arguments;
    }
    EXPECT_EQ(outputLines(runGallery(temp_, home(), "list").output).size(), 3u);
    EXPECT_TRUE(fileExists(file("image1_1.jpg")));
}

// Set 1 was stored without thumbnails, so both files must come from this run. They are tagged
// upright although the photo is tagged "Right".
TEST_F(GalleryCommandTest, ThumbnailsAreRemadeForTheDefaultScreen) {
    const auto result = runGallery(temp_, home(), "thumbnails 1");
    EXPECT_EQ(result.exitCode, 0);
    const struct {
        const char* name;
        cv::Size size;
    } expected[] = {{"image2_finalThumbP.jpg", {290, 222}}, {"image2_finalThumbL.jpg", {350, 268}}};
    for (const auto& e : expected) {
        const auto thumbnail = readJpegFile(file(e.name));
        ASSERT_TRUE(thumbnail) << e.name;
        EXPECT_EQ(cv::Size(thumbnail->pixelWidth(), thumbnail->pixelHeight()), e.size) << e.name;
        EXPECT_EQ(thumbnail->imageOrientation(), ImageOrientationUp) << e.name;
    }
}

// The sets were inserted with full paths under the old folder. After the move both listing and
// deleting must look in the new one.
TEST_F(GalleryCommandTest, ListingFollowsTheHomeDirectory) {
    const std::string moved = temp_.path("moved");
    std::filesystem::rename(home(), moved);
    const auto result = runGallery(temp_, moved, "list");
    EXPECT_EQ(outputLines(result.output).front(), "0\t1\timage1_\t1,2,3,4,5,6,7,8,9,10,11");
    EXPECT_EQ(runGallery(temp_, moved, "delete 1").exitCode, 0);
    EXPECT_FALSE(fileExists(moved + "/image2_final.jpg"));
}

}  // namespace
}  // namespace nembrix
