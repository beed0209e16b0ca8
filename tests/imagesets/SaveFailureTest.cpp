// Saves that cannot store the set: each says why in a user's words, stores nothing and keeps the
// set (captures included), so the same save succeeds once the cause is gone.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "ImageProcessing/SyntheticScene.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SqliteDatabase.h"
#include "imagesets/StoredSetShape.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// Built once, as every save below starts from the same three pictures.
const SyntheticScene& scene() {
    static const SyntheticScene instance = makeSyntheticScene({320, 240});
    return instance;
}

// Limits the size of every file this process writes, as a full disk does; writes past it fail
// with EFBIG instead of killing the process.
class FileSizeLimit {
  public:
    // By default SIGXFSZ ends the process when a write passes the limit; with the signal ignored,
    // the write returns an error that the save can report.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Starts from the old values so that only the soft limit changes. The hard limit stays as
        // it was, which lets the destructor raise the soft one again without special rights.
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }

  private:
    rlimit previous_{};
};

// One cause of failure with the problem it must be reported as. `make` brings the cause about and
// returns its repair, which also keeps alive whatever the cause needs, such as a lock or an open
// connection.
struct Fault {
    const char* what;
    SaveProblem::Kind kind;
    // Set up before the save; the returned function removes the cause again.
    std::function<std::function<void()>(const std::string& home)> make;
    // When true, the message also has to contain the path of the database.
    bool messageNamesDatabase = false;
};

// The resources are held through shared_ptr because std::function needs callables that can be
// copied, which a lock or a connection may not be.
std::vector<Fault> faults() {
    return {
        {"damaged library", SaveProblem::Kind::LibraryDamaged,
         [](const std::string& home) -> std::function<void()> {
             const std::string path = home + "/images.db";
             // Read before the file is overwritten; the repair writes these bytes back, so the
             // library is again exactly what it was.
             const auto original = readFileBytes(path);
             Bytes noise(16384);
             // The fixed seed gives the same 16384 bytes on each run, so a failure can be
             // repeated.
             std::mt19937 random(7);
             for (auto& byte : noise) {
                 byte = static_cast<uint8_t>(random());
             }
             EXPECT_TRUE(writeFileAtomically(path, noise));
             return [path, original] { writeFileAtomically(path, *original); };
         },
         true},
        {"database held by another program", SaveProblem::Kind::LibraryInUse,
         [](const std::string& home) -> std::function<void()> {
             // The timeout is static and so reaches the store's connections too: the save gives up
             // after about 50 ms. The test sets it back to 10000 ms before it saves again.
             SqliteDatabase::setBusyTimeout(std::chrono::milliseconds(50));
             auto other = std::make_shared<std::optional<SqliteDatabase>>(
                 SqliteDatabase::open(home + "/images.db"));
             // The open transaction on a second connection keeps the store from writing until the
             // rollback.
             EXPECT_TRUE(other->has_value() && (*other)->execute("begin exclusive"));
             return [other] { (*other)->execute("rollback"); };
         }},
        {"documents folder held by another program", SaveProblem::Kind::LibraryInUse,
         [](const std::string& home) -> std::function<void()> {
             // A second lock object in the same process is enough to shut the save out. The wait
             // of 0 ms means the lock is either free now or not held.
             auto lock = std::make_shared<DocumentsLock>(home, std::chrono::milliseconds(0));
             EXPECT_TRUE(lock->held());
             // The function holds the last reference, so the reset releases the lock at once and
             // not when `repair` goes out of scope. It changes the captured pointer, hence
             // `mutable`.
             return [lock]() mutable { lock.reset(); };
         }},
        {"full disk", SaveProblem::Kind::DiskFull,
         [](const std::string&) -> std::function<void()> {
             // Small files still fit into 16 KiB, so the save can get under way before a larger
             // write fails. The limit holds for the whole process until the repair.
             auto limit = std::make_shared<FileSizeLimit>(16 * 1024);
             return [limit]() mutable { limit.reset(); };
         }},
    };
}

TEST(SaveFailure, EachCauseIsNamedAndTheSameSaveSucceedsOnceItIsGone) {
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.what);
        // Each cause gets a folder, store and set of its own, so nothing is carried over from the
        // cause before.
        TempDir dir;
        ESImageDatabase store(dir.root());
        ESCapturedImageSet set(&store, dir.root());
        set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene().picture1, 0)));
        set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene().picture2, 0)));
        set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene().background, 0)));
        ASSERT_TRUE(set.writeTemporaryFiles());
        ASSERT_TRUE(set.process(-1, nullptr));
        // Must come before getFinalImageFiltered, whose result is dereferenced unchecked.
        set.renderWithMask(set.getFinalMask());
        const Picture final = *set.getFinalImageFiltered();
        const Picture mask = Picture::imageWithCVMat(set.getFinalMask(), 0);
        { DocumentsLock lockFileMade(dir.root(), std::chrono::milliseconds(0)); }
        // Listed after the lock above has been taken once, so a lock file that it leaves is
        // already included and isn't mistaken below for a remnant of the failed save.
        const auto before = dir.fileNames();

        const auto repair = fault.make(dir.root());
        EXPECT_EQ(set.saveSetLocked(final, mask, std::chrono::milliseconds(50)),
                  SaveOutcome::Failed);
        // Copied before the repair and the second save, which may replace the set's last problem.
        const SaveProblem problem = set.lastSaveProblem();
        repair();
        EXPECT_EQ(problem.kind, fault.kind) << problem.message;
        if (fault.messageNamesDatabase) {
            EXPECT_NE(problem.message.find(store.databasePath()), std::string::npos)
                << problem.message;
        }
        EXPECT_EQ(dir.fileNames(), before) << "a file of the set that was not stored";
        for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"}) {
            EXPECT_TRUE(fileExists(set.temporaryFilePath(name))) << name;
        }

        // Undoes the short timeout of the database cause; being static, it would otherwise last
        // into the following causes and tests.
        SqliteDatabase::setBusyTimeout(std::chrono::milliseconds(10000));
        // The same `final` and `mask` are used without processing again: a failed save must leave
        // the set ready for another.
        EXPECT_EQ(set.saveSetLocked(final, mask, std::chrono::milliseconds(50)),
                  SaveOutcome::Inserted)
            << set.lastSaveProblem().message;
        // A newly opened store reads what is on disk, not what `store` has in memory.
        EXPECT_EQ(ESImageDatabase(dir.root()).getNumImages(), 1);
    }
}

TEST(SaveFailure, AHomeThatIsAFileIsNamedAndTheCapturesInMemoryAreKept) {
    TempDir dir;
    const std::string home = dir.path("home");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the store is opened on it.
    std::ofstream(home) << "not a folder";
    ESImageDatabase store(home);
    ESCapturedImageSet set(&store, home);
    set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene().picture1, 0)));
    set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene().picture2, 0)));
    EXPECT_FALSE(set.writeTemporaryFiles());
    // With no temporary files written, processing has only the captures in memory to work from.
    ASSERT_TRUE(set.process(-1, nullptr));
    // This set has no background picture; the option is chosen before the final mask is read for
    // rendering.
    set.selectOptionMask1();
    set.renderWithMask(set.getFinalMask());
    const Picture final = *set.getFinalImageFiltered();
    const Picture mask = Picture::imageWithCVMat(set.getFinalMask(), 0);
    EXPECT_EQ(set.saveSetLocked(final, mask, std::chrono::milliseconds(50)), SaveOutcome::Failed);
    EXPECT_EQ(set.lastSaveProblem().kind, SaveProblem::Kind::LibraryUnusable);
    EXPECT_NE(set.lastSaveProblem().message.find(home + " can't be used: it is a file"),
              std::string::npos)
        << set.lastSaveProblem().message;

    std::filesystem::remove(home);
    // The path now becomes a folder. `store` was built while it was a file and isn't built again,
    // so it has to open its library at the time of the save.
    makeDirectories(home);
    EXPECT_EQ(set.saveSetLocked(final, mask, std::chrono::milliseconds(50)), SaveOutcome::Inserted)
        << set.lastSaveProblem().message;
    ESImageDatabase reopened(home);
    ASSERT_EQ(reopened.getNumImages(), 1);
    // Picture 2 reached the store although it had no temporary file to be taken from.
    EXPECT_TRUE(fileExists(*reopened.getImageAt(0)->fileNameFor(kSecondCaptureFile)));
}

// A failure after the set's files were written takes them all back; the next save must write
// every one of them again, the homographies it keeps in memory included.
TEST(SaveFailure, ASaveRetriedAfterALateFailureStoresTheWholeSet) {
    const struct {
        const char* what;
        std::function<std::function<void()>(ESCapturedImageSet&, const std::string&)> make;
    } faults[] = {
        {"stopped just before it is stored",
         [](ESCapturedImageSet& set, const std::string&) -> std::function<void()> {
             // The check runs late in a save, and false stops it there. The repair puts an empty
             // function in its place, which means no check.
             set.setSaveCommitCheck([] { return false; });
             return [&set] { set.setSaveCommitCheck({}); };
         }},
        {"library refuses the new row",
         [](ESCapturedImageSet&, const std::string& home) -> std::function<void()> {
             // The trigger is kept in the database file, so it also applies to the store's own
             // connection: raise(abort) makes each insert into `images` fail. This connection
             // closes when the function returns, and the repair opens another to drop the trigger.
             auto database = SqliteDatabase::open(home + "/images.db");
             EXPECT_TRUE(database &&
                         database->execute("create trigger refuse before insert on images begin "
                                           "select raise(abort, 'refused'); end"));
             return [home] {
                 auto again = SqliteDatabase::open(home + "/images.db");
                 EXPECT_TRUE(again && again->execute("drop trigger refuse"));
             };
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        TempDir dir;
        ESImageDatabase store(dir.root());
        ESCapturedImageSet set(&store, dir.root());
        set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene().picture1, 0)));
        set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene().picture2, 0)));
        set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene().background, 0)));
        ASSERT_TRUE(set.writeTemporaryFiles());
        ASSERT_TRUE(set.process(-1, nullptr));
        set.renderWithMask(set.getFinalMask());
        const Picture final = *set.getFinalImageFiltered();
        const Picture mask = Picture::imageWithCVMat(set.getFinalMask(), 0);

        const auto repair = fault.make(set, dir.root());
        ASSERT_EQ(set.saveSetLocked(final, mask, std::chrono::milliseconds(50)),
                  SaveOutcome::Failed);
        repair();
        ASSERT_EQ(set.saveSetLocked(final, mask, std::chrono::milliseconds(50)),
                  SaveOutcome::Inserted)
            << set.lastSaveProblem().message;
        ESImageDatabase reopened(dir.root());
        ASSERT_EQ(reopened.getNumImages(), 1);
        const auto item = *reopened.getImageAt(0);
        const StoredSetShape shape = inspectStoredSet(item);
        // Two pictures are read from the homography file only if all four matrices were written
        // again.
        EXPECT_EQ(shape.homographyPictures, 2);
        // The text after << is evaluated only on failure, so front() isn't called on an empty
        // list.
        EXPECT_TRUE(shape.problems.empty()) << shape.problems.front();
        for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
            // The two thumbnails are the only members allowed to be missing.
            EXPECT_TRUE(fileExists(*item.fileNameFor(kind)) || kind == kPortraitThumbnailFile ||
                        kind == kLandscapeThumbnailFile)
                << kind;
        }
    }
}

}  // namespace
}  // namespace nembrix
