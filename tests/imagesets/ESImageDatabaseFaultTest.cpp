// The store facing damaged files, crafted rows and a counter that cannot advance.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/Log.h"
#include "imagesets/SqliteDatabase.h"
#include "imagesets/StoreFixture.h"

namespace nembrix {
namespace {

using ESImageDatabaseFaultTest = StoreFixture;

// Changes the file through a connection of its own, which closes on return. The ASSERT macros
// leave only this helper, not the calling test, so a test goes on after a failed statement
// although it is marked as failed.
void runSql(const std::string& databasePath, const std::string& sql,
            const std::vector<SqlValue>& parameters = {}) {
    auto database = SqliteDatabase::open(databasePath);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute(sql, parameters)) << sql << ": " << database->lastErrorMessage();
}

// SQLite does not read the file's content when opening it, so the damage shows up at the first
// statement, the table creation, and not as a failed open.
TEST_F(ESImageDatabaseFaultTest, FileThatIsNotADatabaseIsReportedOncePerOperationAndLeftAlone) {
    const std::string text(4096, 'x');
    const std::string databasePath = documentsPath("images.db");
    ASSERT_TRUE(writeFileAtomically(databasePath, text));
    const std::string capture = documentsPath("image1_1.jpg");
    ASSERT_TRUE(writeFileAtomically(capture, std::string("picture")));

    ScopedLogCapture log;
    auto store = openStore();
    // The store needs two tables, yet one damaged file must give one message, not one per table.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("Failed to create table: file is not a database"));

    // Each operation is reduced to true for success. getNumImageSets() has to answer a negative
    // number here, which keeps a failed count apart from a store with no rows; getNumImages()
    // below answers 0 instead.
    const struct {
        const char* name;
        std::function<bool()> operation;
    } operations[] = {
        {"getUniqueImageNameBase", [&] { return store->getUniqueImageNameBase().has_value(); }},
        {"insertImage", [&] { return store->insertImage(documentsPath("image1_")); }},
        {"removeImageAt", [&] { return store->removeImageAt(0, 1); }},
        {"getNumImageSets", [&] { return store->getNumImageSets() >= 0; }},
    };
    for (const auto& operation : operations) {
        // Emptying the log first makes the count cover this operation alone.
        log.clear();
        EXPECT_FALSE(operation.operation()) << operation.name;
        EXPECT_EQ(log.lines().size(), 1u) << operation.name;
    }
    EXPECT_EQ(store->getNumImages(), 0);
    // Neither the open nor the failed operations may repair, replace or truncate the file, and the
    // refused removal must not have touched the capture beside it.
    EXPECT_EQ(readFileBytes(databasePath), Bytes(text.begin(), text.end()));
    EXPECT_TRUE(fileExists(capture));
}

// A directory occupies the database's name, so here the open itself fails. Comparing the whole
// list of lines also rules out follow-up messages from steps that need an open database.
TEST_F(ESImageDatabaseFaultTest, DatabasePathThatCannotBeOpenedIsReportedOnce) {
    ASSERT_TRUE(makeDirectories(documentsPath("images.db")));
    ScopedLogCapture log;
    auto store = openStore();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Failed to open/create database"});
    log.clear();
    EXPECT_EQ(store->getUniqueImageNameBase(), std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Failed to open database"});
}

TEST_F(ESImageDatabaseFaultTest, CounterThatCannotBeReadOrAdvancedGivesNoBaseName) {
    // The cases break the counter at different steps: reading it, advancing it, and creating its
    // row again after a loss. raise(abort, ...) makes SQLite fail the statement with the given
    // text, which is how the expected log line can name the trigger's message.
    const struct {
        const char* name;
        std::vector<std::string> sabotage;
        const char* logged;
    } cases[] = {
        {"table missing",
         {"drop table lastImageId"},
         "Select from database failed: no such table: lastImageId"},
        {"update refused",
         {"create trigger refuse before update on lastImageId begin select raise(abort, "
          "'refused'); end"},
         "update if database failed: refused"},
        {"row lost and not recreated",
         {"delete from lastImageId",
          "create trigger refuse before insert on lastImageId begin select raise(abort, "
          "'no seed'); end"},
         "Insertion into database failed: no seed"},
    };
    for (const auto& c : cases) {
        // The sabotage stays in the database file, so each case gets a directory of its own. The
        // counter lives in that file too, which is why every case starts at image1_ again.
        TempDir documentsDir;
        ESImageDatabase store(documentsDir.root(), &userDefaults_);
        ASSERT_EQ(store.getUniqueImageNameBase(), "image1_") << c.name;
        for (const auto& statement : c.sabotage) {
            runSql(store.databasePath(), statement);
        }
        ScopedLogCapture log;
        EXPECT_EQ(store.getUniqueImageNameBase(), std::nullopt) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
}

TEST_F(ESImageDatabaseFaultTest, CraftedPathsNeverLeadDeletionOutsideItsOwnSet) {
    // Files that a crafted row might try to reach: one outside the documents directory, and the
    // files of a real set.
    const std::string outside = temp_.path("outside1.jpg");
    ASSERT_TRUE(writeFileAtomically(outside, std::string("precious")));
    auto store = openStore();
    const std::string real = storeCompleteSet(*store);  // image1_

    // Stored paths are text that later becomes file names to delete, so each entry tries a
    // different way out: a sibling path, a parent step, another set's prefix, a bare separator,
    // nothing at all, and an embedded NUL. The last needs its explicit length of 10, as the string
    // would otherwise end after "/a/..".
    const std::vector<std::string> craftedPaths = {
        temp_.path("outside"),  // names the file beside the documents directory
        "../outside",
        "image1_mask",  // + "1.jpg" would be the real set's mask file
        "/",
        "",
        "/elsewhere/..",
        std::string("/a/..\0tail", 10),  // the file system would read "/a/.."
    };
    for (const auto& path : craftedPaths) {
        runSql(store->databasePath(), "insert into images (position, path) values (?, ?)",
               {int64_t{0}, path});
    }
    // A NULL path is a row like the others and must be listed, so it can be deleted as well. The
    // expected count is 1 real set + 7 crafted paths + 1 NULL row = 9.
    runSql(store->databasePath(), "insert into images (position, path) values (0, NULL)");
    auto reopened = openStore();
    const int count = reopened->getNumImages();
    ASSERT_EQ(count, 1 + static_cast<int>(craftedPaths.size()) + 1);
    // Every file name, as the file system reads it (up to a NUL byte), lies in the documents
    // directory itself.
    for (int index = 0; index < count; ++index) {
        for (int kind = 1; kind <= 11; ++kind) {
            std::string name = *reopened->getImageAt(index)->fileNameFor(kind);
            // Without a NUL, find() gives npos, the largest size value, and min() keeps the full
            // length.
            name.resize(std::min(name.size(), name.find('\0')));
            // lexically_normal() resolves ".." in the text alone, so the check also works for
            // names that have no file.
            EXPECT_EQ(std::filesystem::path(name).lexically_normal().parent_path(),
                      std::filesystem::path(documents()))
                << name;
        }
    }
    // Delete every crafted row, last first, and keep the real set.
    for (int index = count - 1; index >= 1; --index) {
        // Going from the last index down keeps the remaining indices valid, because a removal
        // shifts only the entries behind it. Index 0 is the real set, stored first.
        EXPECT_TRUE(reopened->removeImageAt(index)) << index;
    }
    EXPECT_EQ(reopened->getNumImages(), 1);
    EXPECT_TRUE(fileExists(outside));
    for (int kind = 1; kind <= 11; ++kind) {
        EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, real))) << kind;
    }
}

TEST_F(ESImageDatabaseFaultTest, KeyThatIsNotTheListedSetsKeepsTheFiles) {
    auto store = openStore();
    const std::string first = storeCompleteSet(*store);
    const std::string second = storeCompleteSet(*store);
    const int secondKey = store->getImageAt(1)->key();
    // Index 0 is the first set but the key belongs to the second. The row goes by its key, while
    // files are deleted only if index and key mean the same set; so the second row disappears and
    // both sets keep all their files.
    ASSERT_TRUE(store->removeImageAt(0, secondKey));
    ASSERT_EQ(store->getNumImages(), 1);
    EXPECT_EQ(store->getImageAt(0)->imagePath(), first);
    for (int kind = 1; kind <= 11; ++kind) {
        EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, first))) << kind;
        EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, second))) << kind;
    }
}

TEST_F(ESImageDatabaseFaultTest, PathTextNeverChangesTheStatement) {
    auto store = openStore();
    // The quote and bracket would end the value in a statement pasted together from text. The text
    // holds no further separator, so all of it is the last path component and must come back
    // unchanged.
    const std::string hostile = documentsPath("image5_'); drop table images; --");
    ASSERT_TRUE(store->insertImage(hostile));
    ASSERT_EQ(store->getNumImageSets(), 1);
    EXPECT_EQ(store->getImageAt(0)->imagePath(), hostile);
}

TEST_F(ESImageDatabaseFaultTest, RowsWithKeysBeyondThirtyTwoBitsAreNotListed) {
    auto store = openStore();
    const std::string real = storeCompleteSet(*store);
    // The key is 4294967297, which becomes 1 when cut to 32 bits, the first key SQLite hands out
    // in a new table. Listing it under the shortened key would let one row stand for another.
    runSql(store->databasePath(), "insert into images (id, position, path) values (?, 0, ?)",
           {int64_t{(1ll << 32) + 1}, std::string("image1_")});
    auto reopened = openStore();
    ScopedLogCapture log;
    // getNumImages() counts the listed sets, whereas getNumImageSets() counts table rows; the
    // out-of-range row therefore appears only in the latter.
    ASSERT_EQ(reopened->getNumImages(), 1);
    ASSERT_TRUE(reopened->removeImageAt(0));
    EXPECT_FALSE(fileExists(*ESImageDatabaseItem::fileNameFor(kFirstCaptureFile, real)));
    EXPECT_EQ(reopened->getNumImageSets(), 1);  // the out-of-range row was not touched
}

// A counter that is not a number is damage, and running out of names or keys is neither another
// program at work nor a full disk: each says so, and nothing is stored.
TEST_F(ESImageDatabaseFaultTest, DamageAndExhaustionAreNotCalledBusyOrFull) {
    using Failure = ESImageDatabase::Failure;
    // 9223372036854775807 is the largest 64-bit integer, so the counter has no next value.
    // 2147483647 is the largest 32-bit one, and the following key, 2147483648, would not fit a
    // listed key. sqlite_sequence holds the highest key handed out; at its limit SQLite itself
    // reports a full database, which the store has to tell apart from a full disk.
    const struct {
        const char* name;
        const char* sabotage;
        bool failsAtName;  // else the name is given and the insertion fails
        Failure failure;
        const char* error;
    } cases[] = {
        {"counter holds text", "update lastImageId set id = 'seven'", true, Failure::Damaged,
         "name counter holds \"seven\""},
        {"counter at its largest", "update lastImageId set id = 9223372036854775807", true,
         Failure::Other, "no new photo name left"},
        {"last key of 32 bits taken",
         "insert into images (id, position, path) values (2147483647, 0, 'image0_')", false,
         Failure::Other, "no key left"},
        {"last key of 64 bits handed out",
         "update sqlite_sequence set seq = 9223372036854775807 where name = 'images'", false,
         Failure::Other, "no key left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir documentsDir;
        ESImageDatabase store(documentsDir.root(), &userDefaults_);
        ASSERT_EQ(store.getUniqueImageNameBase(), "image1_");
        ASSERT_TRUE(store.insertImage(documentsDir.path("image1_")));
        runSql(store.databasePath(), c.sabotage);
        // Counted after the sabotage, because one of the cases inserts a row itself.
        const int rows = store.getNumImageSets();
        const auto name = store.getUniqueImageNameBase();
        EXPECT_EQ(name.has_value(), !c.failsAtName);
        // A name that was given leads on to the insertion, so lastFailure() below describes
        // whichever of the two steps failed.
        if (name) {
            EXPECT_FALSE(store.insertImage(documentsDir.path(*name)));
        }
        EXPECT_EQ(store.lastFailure(), c.failure) << store.lastError();
        EXPECT_NE(store.lastError().find(c.error), std::string::npos) << store.lastError();
        EXPECT_EQ(store.getNumImageSets(), rows);
    }
}

}  // namespace
}  // namespace nembrix
