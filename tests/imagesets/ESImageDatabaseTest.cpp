/*
 * Runs the image store against a real SQLite file in a temporary documents directory. A set
 * normally takes its name from getUniqueImageNameBase(), has its files written under that base and
 * is then recorded by insertImage(); removeImageAt() undoes both files and row. Listing, photo
 * lookup and deletion all build their paths from the current directory and the stored base name.
 * Several tests open a second store or a plain connection on the same file to show that the state
 * lives on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/Log.h"
#include "common/Paths.h"
#include "imagesets/SqliteDatabase.h"
#include "imagesets/StoreFixture.h"

namespace nembrix {
namespace {

using ESImageDatabaseTest = StoreFixture;

// sqlite_master is SQLite's own list of schema objects. It can also name internal tables such as
// sqlite_sequence, so callers look for the names they need instead of comparing the whole list.
std::vector<std::string> tableNames(const std::string& databasePath) {
    auto database = SqliteDatabase::open(databasePath);
    std::vector<std::string> names;
    database->forEachRow("select name from sqlite_master where type='table' order by name", {},
                         [&](const SqlRow& row) { names.push_back(row.textAt(0)); });
    return names;
}

// Counts lines, not occurrences: the comparison adds 0 or 1 per line, however often the fragment
// appears in it.
int countLinesContaining(const ScopedLogCapture& log, const std::string& fragment) {
    int count = 0;
    for (const auto& line : log.lines()) {
        count += line.find(fragment) != std::string::npos;
    }
    return count;
}

TEST_F(ESImageDatabaseTest, FreshDocumentsDirectoryGetsDatabaseWithBothTables) {
    auto store = openStore();
    EXPECT_EQ(store->databasePath(), documentsPath("images.db"));
    ASSERT_TRUE(fileExists(documentsPath("images.db")));
    const auto names = tableNames(documentsPath("images.db"));
    EXPECT_NE(std::find(names.begin(), names.end(), "images"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "lastImageId"), names.end());
    EXPECT_EQ(store->getNumImageSets(), 0);
    EXPECT_EQ(store->getNumImages(), 0);
    EXPECT_EQ(store->numberOfPhotosInPhotoBrowser(), 0);
}

TEST_F(ESImageDatabaseTest, BaseNamesCountUpFromOneAndAreNeverReused) {
    auto store = openStore();
    // Asking for a name uses it up, even though no set is inserted under it.
    EXPECT_EQ(store->getUniqueImageNameBase(), "image1_");
    EXPECT_EQ(store->getUniqueImageNameBase(), "image2_");
    // The counter lives in the database: another store object (a later run) continues it.
    auto later = openStore();
    EXPECT_EQ(later->getUniqueImageNameBase(), "image3_");
}

TEST_F(ESImageDatabaseTest, UserDefaultSeedsTheCounterOnceAndIsNeverWritten) {
    ASSERT_TRUE(userDefaults_.setInteger("lastImageNameBase", 41));
    auto store = openStore();
    // The seed is the last number used, so 41 gives image42_. Once the counter row exists the
    // default is no longer consulted: the later value of 100 leads to image43_, not image101_.
    EXPECT_EQ(store->getUniqueImageNameBase(), "image42_");
    ASSERT_TRUE(userDefaults_.setInteger("lastImageNameBase", 100));
    EXPECT_EQ(store->getUniqueImageNameBase(), "image43_");
    EXPECT_EQ(userDefaults_.getInteger("lastImageNameBase"), 100);
}

TEST_F(ESImageDatabaseTest, ThreeInsertionsAndTheMiddleDeleted) {
    auto store = openStore();
    const std::string first = storeCompleteSet(*store);
    const std::string second = storeCompleteSet(*store);
    const std::string third = storeCompleteSet(*store);
    ASSERT_EQ(store->getNumImages(), 3);
    const int secondKey = store->getImageAt(1)->key();

    // Started after the sets are stored, so that only the deletion's lines are counted.
    ScopedLogCapture log;
    ASSERT_TRUE(store->removeImageAt(1));

    ASSERT_EQ(store->getNumImages(), 2);
    EXPECT_EQ(store->getImageAt(0)->imagePath(), first);
    // Indices close up after a removal, so index 1 now means the third set. Keys stay with their
    // sets, which makes them the way to notice that an index has moved.
    EXPECT_EQ(store->getImageAt(1)->imagePath(), third);
    EXPECT_NE(store->getImageAt(1)->key(), secondKey);
    // Every kind goes with its set, the effect file included.
    for (int kind = 1; kind <= 11; ++kind) {
        EXPECT_FALSE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, second))) << kind;
    }
    for (const auto& kept : {first, third}) {
        for (int kind = 1; kind <= 11; ++kind) {
            EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, kept))) << kind;
        }
    }
    // One line is logged per deleted file, and the base is the common start of all eleven paths.
    EXPECT_EQ(countLinesContaining(log, "Erasing image at: " + second), 11);
    EXPECT_TRUE(log.contains("removal from database succeeded"));
    // The freed name is not given out again; after three sets the next is image4_.
    EXPECT_EQ(store->getUniqueImageNameBase(), "image4_");
}

TEST_F(ESImageDatabaseTest, DeletionLogsOnlyTheFilesThatExisted) {
    auto store = openStore();
    const std::string base = documentsPath(*store->getUniqueImageNameBase());
    // Only 3 of the 11 kinds exist. The missing ones must neither be logged nor make the removal
    // fail.
    writeFiles(base, {kFirstCaptureFile, kSecondCaptureFile, kFinalPictureFile});
    ASSERT_TRUE(store->insertImage(base));

    ScopedLogCapture log;
    ASSERT_TRUE(store->removeImageAt(0));
    EXPECT_EQ(countLinesContaining(log, "Erasing image at: "), 3);
    EXPECT_EQ(store->getNumImages(), 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(documents())) {
        left.push_back(entry.path().filename().string());
    }
    // The exact comparison also catches any side file, such as a journal, left beside the
    // database.
    EXPECT_EQ(left, std::vector<std::string>{"images.db"});
}

TEST_F(ESImageDatabaseTest, IndicesOutsideTheListAnswerNothing) {
    auto store = openStore();
    storeCompleteSet(*store);
    // With one set stored only index 0 is valid, so 1 is the first position past the end.
    for (const int index : {-1, 1, 1000}) {
        EXPECT_EQ(store->getImageAt(index), std::nullopt) << index;
        EXPECT_FALSE(store->removeImageAt(index)) << index;
        // photoAtIndex() always returns an object; a missing path is its way of saying there is no
        // photo.
        EXPECT_FALSE(store->photoAtIndex(index).hasPath()) << index;
    }
    EXPECT_EQ(store->getNumImageSets(), 1);
}

TEST_F(ESImageDatabaseTest, RowsFromAnotherDirectoryAreListedUnderTheCurrentOne) {
    {
        auto store = openStore();
        // Only the last component of the stored path counts, so this row is listed as image3_ in
        // the current documents directory. The enclosing block ends the first store, and the
        // second has to read the row from the file.
        ASSERT_TRUE(store->insertImage("/var/mobile/OldDocuments/image3_"));
    }
    auto store = openStore();
    ASSERT_EQ(store->getNumImages(), 1);
    EXPECT_EQ(store->getImageAt(0)->imagePath(), documentsPath("image3_"));
    EXPECT_EQ(store->getImageAt(0)->baseName(), "image3_");
}

TEST_F(ESImageDatabaseTest, MovedDocumentsDirectoryKeepsItsSetsReachable) {
    std::string base;
    {
        auto store = openStore();
        base = storeCompleteSet(*store);
    }
    const std::string moved = temp_.path("moved");
    // Renaming takes the database and the pictures along together, while the row was written under
    // the old location. The new store must therefore find, show and delete the files under the new
    // one.
    std::filesystem::rename(documents(), moved);
    ESImageDatabase store(moved, &userDefaults_);
    ASSERT_EQ(store.getNumImages(), 1);
    EXPECT_EQ(store.getImageAt(0)->imagePath(), moved + "/" + lastPathComponent(base));
    EXPECT_EQ(store.photoAtIndex(0).path, moved + "/" + lastPathComponent(base) + "final.jpg");
    ASSERT_TRUE(store.removeImageAt(0));
    EXPECT_FALSE(fileExists(moved + "/" + lastPathComponent(base) + "effectQueue.dat"));
    EXPECT_FALSE(fileExists(moved + "/" + lastPathComponent(base) + "1.jpg"));
}

TEST_F(ESImageDatabaseTest, PhotoAtIndexPrefersTheFinalPictureThenTheFirstCapture) {
    auto store = openStore();
    // The final picture wins over the first capture. A second capture or a thumbnail does not
    // stand in for either, so the third set has no photo although it has files.
    const struct {
        std::initializer_list<int> kinds;
        std::optional<int> expectedKind;
    } cases[] = {
        {{kFirstCaptureFile, kFinalPictureFile}, kFinalPictureFile},
        {{kFirstCaptureFile, kSecondCaptureFile}, kFirstCaptureFile},
        {{kSecondCaptureFile, kPortraitThumbnailFile}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string base = documentsPath(*store->getUniqueImageNameBase());
        writeFiles(base, c.kinds);
        ASSERT_TRUE(store->insertImage(base));
    }
    ASSERT_EQ(store->numberOfPhotosInPhotoBrowser(), 3);
    // The sets were inserted in table order and are listed in that order, so one index serves
    // both.
    for (int index = 0; index < 3; ++index) {
        const auto& c = cases[index];
        const auto expected =
            c.expectedKind ? store->getImageAt(index)->fileNameFor(*c.expectedKind) : std::nullopt;
        EXPECT_EQ(store->photoAtIndex(index).path, expected) << index;
    }
}

TEST_F(ESImageDatabaseTest, PositionRecordsTheCountBeforeInsertion) {
    auto store = openStore();
    storeCompleteSet(*store);
    storeCompleteSet(*store);
    auto database = SqliteDatabase::open(store->databasePath());
    std::vector<int64_t> positions;
    // Ordering by id follows the insertions: the first set finds 0 rows before it and the second
    // finds 1.
    database->forEachRow("select position from images order by id", {},
                         [&](const SqlRow& row) { positions.push_back(row.integerAt(0)); });
    EXPECT_EQ(positions, (std::vector<int64_t>{0, 1}));
}

TEST_F(ESImageDatabaseTest, RemoveFileAtPathAnswersWhetherTheFileExisted) {
    const std::string path = documentsPath("image9_1.jpg");
    ASSERT_TRUE(writeFileAtomically(path, std::string("x")));
    EXPECT_TRUE(ESImageDatabase::removeFileAtPath(path));
    EXPECT_FALSE(fileExists(path));
    // A file that is already gone is an answer, not an error, so repeating a removal does no harm.
    EXPECT_FALSE(ESImageDatabase::removeFileAtPath(path));
    EXPECT_FALSE(ESImageDatabase::removeFileAtPath(""));
}

}  // namespace
}  // namespace nembrix
