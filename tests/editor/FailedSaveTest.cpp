// A save that cannot store the photo keeps the editor, the set and the touch-up, says why in one
// alert, and succeeds once the cause is gone.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include "widgets/ESSegmentedControl.h"
#include "common/AtomicFile.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ScreenFlowFixture.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/SqliteDatabase.h"

using namespace nembrix;

namespace {

// Adds one painted stroke to the screen flow, so a save has a touch-up to lose or keep.
class FailedSaveTest : public ScreenFlowFixture {
  protected:
    // Paints a level line y points below the canvas's top, from x 30 to 260, through window
    // touches, so it takes the path a finger would. The canvas frame's corner is added to each
    // point.
    void stroke(double y) {
        editor->onTouchup();
        editor->segmentedControl()->setSelectedSegmentIndex(1);
        editor->onBrushSelected();
        const Rect canvas = editor->imageView()->frame();
        window->touchDown(1, {canvas.minX() + 30, canvas.minY() + y});
        for (double x : {90.0, 150.0, 210.0, 260.0})
            window->touchMove(1, {canvas.minX() + x, canvas.minY() + y});
        window->touchUp(1, {canvas.minX() + 260, canvas.minY() + y});
        // The stroke is worked into the mask after the finger lifts. Leaving touch-up waits for
        // that, so the mask the test copies next holds the whole line.
        ASSERT_TRUE(pumpUntil([&] { return !editor->imageView()->paintableView()->isApplying(); }));
        editor->onTouchupEnded();
    }
};

struct Cause {
    const char* what;
    const char* said;  // part of the alert's message
    // Brings the cause about; the returned function removes it.
    std::function<std::function<void()>(const std::string& home)> make;
};

// The returned function carries the original bytes by value and writes them back. The fixed seed
// gives the same noise on each run.
std::function<void()> damageDatabase(const std::string& home) {
    const std::string path = home + "/images.db";
    const auto original = readFileBytes(path);
    Bytes noise(16384);
    std::mt19937 random(3);
    for (auto& byte : noise)
        byte = static_cast<uint8_t>(random());
    // Random bytes lack the header SQLite looks for, so the file is no longer taken for a
    // database.
    EXPECT_TRUE(writeFileAtomically(path, noise));
    return [path, original] { writeFileAtomically(path, *original); };
}

std::function<void()> holdDocumentsFolder(const std::string& home) {
    ::setenv("NEMBRIX_LOCK_TIMEOUT", "0.05", 1);
    // Shared because a std::function must be copyable. The local pointer ends with this function,
    // so the reset in the returned one drops the last reference and frees the folder.
    auto lock = std::make_shared<DocumentsLock>(home, std::chrono::milliseconds(0));
    EXPECT_TRUE(lock->held());
    return [lock]() mutable {
        lock.reset();
        ::unsetenv("NEMBRIX_LOCK_TIMEOUT");
    };
}

std::function<void()> holdDatabase(const std::string& home) {
    // The save gives up after 50 ms instead of waiting out the 10 seconds that are set again
    // afterwards.
    SqliteDatabase::setBusyTimeout(std::chrono::milliseconds(50));
    auto other =
        std::make_shared<std::optional<SqliteDatabase>>(SqliteDatabase::open(home + "/images.db"));
    // An exclusive transaction keeps other connections from writing until it is rolled back.
    EXPECT_TRUE(other->has_value() && (*other)->execute("begin exclusive"));
    return [other] {
        (*other)->execute("rollback");
        SqliteDatabase::setBusyTimeout(std::chrono::milliseconds(10000));
    };
}

// Every file this process writes may hold at most 16 KB, as on a nearly full disk.
std::function<void()> fillDisk(const std::string&) {
    // Writing past the limit raises this signal, which by default ends the process. Ignored, it
    // lets the write fail with an error the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Only the soft limit drops. The hard one stays, so the process may raise the soft limit again
    // without privileges.
    limit.rlim_cur = 16 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return [previous] { ::setrlimit(RLIMIT_FSIZE, &previous); };
}

}  // namespace

TEST_F(FailedSaveTest, TheEditorStaysWithTheTouchUpAndOneAlertNamesTheCause) {
    const Cause causes[] = {
        {"damaged library", "is damaged", damageDatabase},
        {"documents folder in use", "Another program is using the photo library",
         holdDocumentsFolder},
        {"database in use", "Another program is using the photo library", holdDatabase},
        {"full disk", "The disk is full", fillDisk},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.what);
        const int stored = store.getNumImages();
        openNewSetInEditor();
        stroke(150);
        // Cloned because a plain cv::Mat copy shares pixels, and the check below could then
        // compare the mask with itself.
        const cv::Mat touchedUp = editor->imageView()->paintableView()->maskImage().clone();
        const std::string captures = set.temporaryFolder();

        const auto removeCause = cause.make(dir.root());
        editor->onSave();
        settle();
        // Removed before the first check: a failing ASSERT leaves the test at once and would keep
        // the limit or lock for later tests, and the count below needs a readable library.
        removeCause();
        EXPECT_EQ(navigation->topViewController(), editor.get()) << "the editor stayed";
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        EXPECT_TRUE(AlertView::pendingAlerts().empty());
        EXPECT_EQ(AlertView::visibleAlerts()[0]->title(), "Photo not saved");
        EXPECT_NE(AlertView::visibleAlerts()[0]->message().find(cause.said), std::string::npos)
            << AlertView::visibleAlerts()[0]->message();
        EXPECT_EQ(cv::countNonZero(editor->imageView()->paintableView()->maskImage() != touchedUp),
                  0);
        EXPECT_TRUE(editor->imageView()->getFinalImage());
        for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"})
            EXPECT_TRUE(std::filesystem::exists(captures + "/" + name)) << name;
        // A new database object counts what the folder holds, not what the fixture's store
        // remembers.
        EXPECT_EQ(ESImageDatabase(dir.root()).getNumImages(), stored);

        // Closing the alert and saving again stores the touched-up photo.
        dismissAlerts();
        editor->onSave();
        settle();
        EXPECT_EQ(camera->presentedViewController(), nullptr);
        ESImageDatabase after(dir.root());
        ASSERT_EQ(after.getNumImages(), stored + 1);
        // Indexes start at 0, so with 2 photos stored before, the new one is at index 2 of 3.
        const auto mask = readJpegFile(*after.getImageAt(stored)->fileNameFor(kBlendedMaskFile));
        ASSERT_TRUE(mask);
        cv::Mat difference;
        cv::absdiff(mask->CVGrayscaleMat(), touchedUp, difference);
        // JPEG is lossy, so the stored mask may differ slightly: on average by less than 2 of 255
        // levels.
        EXPECT_LT(cv::mean(difference)[0], 2.0);
        EXPECT_FALSE(std::filesystem::exists(captures));
    }
}
