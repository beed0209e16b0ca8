// Whole editing flows on the virtual clock, driven by the real image set, engine, effects and
// store on small sample pictures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <opencv2/imgproc.hpp>

#include "common/AtomicFile.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ScreenFlowFixture.h"
#include "effects/ESEffectsQueue.h"
#include "imagesets/DocumentsLock.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESSegmentedControl.h"

using namespace nembrix;

namespace {

// Tells a replaced file from an untouched one. Renaming a new file into place brings another
// inode, while writing into the old file keeps the inode but moves the modification time.
// Nanoseconds are compared too, so that two writes within one second still differ.
struct FileStamp {
    ino_t inode;
    timespec modified;
    bool operator==(const FileStamp& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Drives the editor by calling its action handlers and sending touches to the window, then waits
// for the background work each step starts. Results are read from the store and the documents
// directory as well as from the screen.
class EditorFlowTest : public ScreenFlowFixture {
  protected:
    // The index must be that of a stored set and the kind one that has a file name, since the
    // result is dereferenced unchecked.
    std::string file(int index, int kind) { return *store.getImageAt(index)->fileNameFor(kind); }

    // Inode and modification time of every file in the documents directory, by name.
    std::map<std::string, FileStamp> stamps() {
        std::map<std::string, FileStamp> result;
        for (const auto& entry : std::filesystem::directory_iterator(dir.root())) {
            struct stat info {};
            // A file that cannot be examined is left out, so a comparison sees it as absent.
            if (::stat(entry.path().c_str(), &info) == 0)
                result[entry.path().filename()] = {info.st_ino, info.st_mtim};
        }
        return result;
    }

    // Paints one horizontal line, with y measured from the top of the canvas. The brush handler is
    // called explicitly after the segment is set, before the first touch.
    void stroke(int brush, double y) {
        editor->segmentedControl()->setSelectedSegmentIndex(brush);
        editor->onBrushSelected();
        const Rect canvas = editor->imageView()->frame();
        window->touchDown(1, {canvas.minX() + 30, canvas.minY() + y});
        for (double x : {70.0, 120.0, 170.0, 220.0, 260.0})
            window->touchMove(1, {canvas.minX() + x, canvas.minY() + y});
        window->touchUp(1, {canvas.minX() + 260, canvas.minY() + y});
        // Lifting the finger leaves the stroke still being applied to the mask. Reading the mask
        // or starting another stroke before this ends would see a half-finished state.
        ASSERT_TRUE(pumpUntil([&] { return !editor->imageView()->paintableView()->isApplying(); }));
    }

    // The list is addressed by position, so the code is looked up among the offered effects first.
    // A code that is not offered would give an index one past the end; pass only offered ones.
    void pickEffect(EffectType code) {
        const auto offered = offeredEffects();
        editor->effectsView()->selectItem(
            static_cast<int>(std::find(offered.begin(), offered.end(), code) - offered.begin()));
        settle();
    }

    // Opens the stored set at `index` and waits for its run.
    void reopen(int index) {
        openStoredSet(index);
        settle();
    }
};

}  // namespace

// Follows one new set from capture to disk: two strokes, one undo, an effect, then the save. Masks
// are cloned at each stage, so the undo can be compared exactly with the state after the first
// stroke and the saved mask with the same state.
TEST_F(EditorFlowTest, NewSetTouchedUpWithAnEffectIsSaved) {
    openNewSetInEditor();
    const cv::Mat automatic = editor->imageView()->paintableView()->maskImage().clone();
    editor->onTouchup();
    stroke(0, 120);
    const cv::Mat afterFirst = editor->imageView()->paintableView()->maskImage().clone();
    EXPECT_GT(cv::countNonZero(afterFirst != automatic), 0);
    stroke(1, 220);
    EXPECT_GT(cv::countNonZero(editor->imageView()->paintableView()->maskImage() != afterFirst), 0);
    editor->onUndo();
    ASSERT_TRUE(pumpUntil([&] { return !editor->imageView()->paintableView()->isApplying(); }));
    EXPECT_EQ(cv::countNonZero(editor->imageView()->paintableView()->maskImage() != afterFirst), 0);
    editor->onTouchupEnded();

    editor->onEffects();
    pickEffect(48);
    EXPECT_FLOAT_EQ(editor->effectsView()->getFilterValue(), 10);
    editor->onEffectsEnded();
    // Lets the animations of the closing effects panel run before the displayed picture is taken
    // for comparison.
    RunLoop::main().advance(0.3);
    // Taken before the save, because saving leaves the editor.
    const Picture shown = *editor->imageView()->getFinalImage();

    editor->onSave();
    settle();
    EXPECT_EQ(camera->presentedViewController(), nullptr) << "the editor left for the camera";
    ASSERT_EQ(store.getNumImages(), 1);
    // Each file kind from 1 to 11 must exist for the new set, whereas the temporary capture files
    // must be gone.
    for (int kind = 1; kind <= 11; ++kind)
        EXPECT_TRUE(std::filesystem::exists(file(0, kind))) << kind;
    EXPECT_FALSE(temporaryFilesExist());
    // Read back from disk into a fresh queue, so the check covers what was written and not the
    // editor's state in memory.
    ESEffectsQueue stored;
    ASSERT_TRUE(stored.loadQueueForItem(file(0, kEffectQueueFile)));
    EXPECT_EQ(stored.getFilterType(), 48);
    EXPECT_FLOAT_EQ(stored.getFilterValue(), 10);
    // The saved picture is the one shown (JPEG at quality 100 keeps it within a few levels).
    const auto final = readJpegFile(file(0, kFinalPictureFile));
    ASSERT_TRUE(final);
    EXPECT_EQ(final->imageOrientation(),
              set.capturedOrientation() == 0 ? 0 : ImageOrientationRight);
    cv::Mat savedRgb, shownRgb;
    cv::cvtColor(final->CVMat(), savedRgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(shown.CVMat(), shownRgb, cv::COLOR_RGBA2RGB);
    ASSERT_EQ(savedRgb.size(), shownRgb.size());
    // The L1 norm sums all three channels but total() counts pixels, so 3.0 allows an average
    // error of one level per channel.
    EXPECT_LT(cv::norm(savedRgb, shownRgb, cv::NORM_L1) / savedRgb.total(), 3.0);
    // The saved mask carries the first stroke and not the undone one.
    const auto mask = readJpegFile(file(0, kBlendedMaskFile));
    ASSERT_TRUE(mask);
    cv::Mat difference;
    cv::absdiff(mask->CVGrayscaleMat(), afterFirst, difference);
    // JPEG changes single pixels slightly, so the mean is compared, with a limit of 2 levels out
    // of 255.
    EXPECT_LT(cv::mean(difference)[0], 2.0);
}

// Editing a stored set and saving it again replaces its files atomically (new files renamed into
// place) and touches nothing of another set.
TEST_F(EditorFlowTest, StoredSetSavedAgainReplacesOnlyItsOwnFiles) {
    storeSampleSet();
    storeSampleSet(false);
    ASSERT_EQ(store.getNumImages(), 2);
    const std::string otherBase = store.getImageAt(1)->imagePath();
    // Stamped before the set is opened, so a file of the other set that merely opening touched
    // would be noticed too.
    const auto before = stamps();

    reopen(0);
    ASSERT_EQ(editor->title, "Edit Photo");
    editor->onTouchup();
    stroke(1, 150);
    editor->onTouchupEnded();
    editor->onSave();
    settle();
    EXPECT_EQ(navigation->topViewController(), browser.get()) << "back in the browser";
    ASSERT_EQ(store.getNumImages(), 2);

    const auto after = stamps();
    const std::string ownBase =
        std::filesystem::path(store.getImageAt(0)->imagePath()).filename().string();
    const std::string other = std::filesystem::path(otherBase).filename().string();
    for (const auto& [name, stamp] : before) {
        // rfind with position 0 matches only at the start of the name. The files of a set share
        // its base name as a prefix, which is how they are told from the others.
        if (name.rfind(other, 0) == 0) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_TRUE(after.at(name) == stamp) << name << " of the other set changed";
        }
    }
    for (int kind : {kBlendedMaskFile, kFinalPictureFile, kEffectQueueFile}) {
        const std::string name = std::filesystem::path(file(0, kind)).filename();
        ASSERT_TRUE(after.count(name)) << name;
        ASSERT_TRUE(before.count(name)) << name;
        // A different inode proves that a new file took the old one's place; the modification time
        // alone could not tell that from writing in place.
        EXPECT_NE(after.at(name).inode, before.at(name).inode) << name << " was not replaced";
    }
    for (const auto& [name, stamp] : after) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        // The save takes the documents folder's lock, whose file stays.
        EXPECT_TRUE(before.count(name) || name.rfind(ownBase, 0) == 0 ||
                    name == DocumentsLock::kFileName)
            << "new file " << name;
    }
}

// A stored set whose files are missing or damaged never crashes the editor and loses nothing:
// either the engine makes the result again from what is left, or the flow closes with the alert.
TEST_F(EditorFlowTest, DamagedStoredSetsOpenSafely) {
    // The errorPath cases are those that lose a capture, the source the engine works from. Masks
    // and the final picture are derived from the captures, so those cases must open normally.
    const struct {
        const char* what;
        int kind;
        bool remove;  // else the file is overwritten with bytes that are no picture
        bool errorPath;
    } cases[] = {
        {"final picture missing", kFinalPictureFile, true, false},
        {"final picture damaged", kFinalPictureFile, false, false},
        {"blend mask missing", kBlendedMaskFile, true, false},
        {"blend mask damaged", kBlendedMaskFile, false, false},
        {"subject mask damaged", kMask1File, false, false},
        {"first capture missing", kFirstCaptureFile, true, true},
        {"second capture damaged", kSecondCaptureFile, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeSampleSet();
        // Each case adds a set of its own and damages only that one, the last in the store; the
        // sets of earlier cases stay behind it.
        const int index = store.getNumImages() - 1;
        const std::string damaged = file(index, c.kind);
        if (c.remove)
            std::filesystem::remove(damaged);
        else
            ASSERT_TRUE(writeFileAtomically(damaged, std::string("not a picture")));
        // Taken after the damage, so a file removed on purpose is not expected back, while
        // everything still present must survive.
        const auto before = stamps();

        reopen(index);
        const auto alerts = AlertView::visibleAlerts();
        if (c.errorPath) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title(), "Processing error!");
            // What happened, not the usual cause.
            EXPECT_EQ(alerts[0]->message(), kPicturesUnreadable);
            EXPECT_EQ(camera->presentedViewController(), nullptr);
        } else {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(editor->title, "Edit Photo");
            // An open editor is not enough: it must also have a picture to show, made again where
            // the stored one was lost.
            EXPECT_TRUE(editor->imageView()->getFinalImage());
        }
        EXPECT_EQ(store.getNumImages(), index + 1);
        // Only existence is checked, not the stamp, so files may be rewritten but not deleted.
        for (const auto& [name, stamp] : before)
            EXPECT_TRUE(std::filesystem::exists(dir.path(name))) << name << " was deleted";
        // Alerts are looked up globally, so one left open would be counted in the next case. The
        // extra second lets the dismissal finish before another set is opened.
        dismissAlerts();
        camera->dismissViewController(false);
        RunLoop::main().advance(1);
    }
}

TEST_F(EditorFlowTest, CorruptEffectFileOpensWithoutEffect) {
    storeSampleSet();
    // The JSON stops inside its first object, so it cannot be parsed at all.
    ASSERT_TRUE(writeFileAtomically(file(0, kEffectQueueFile), std::string("[{\"name\": 17")));
    reopen(0);
    EXPECT_EQ(editor->title, "Edit Photo");
    // The queue must exist even though its file was unreadable; it is simply empty, with filter
    // type 0, and the effects panel has to agree.
    ASSERT_TRUE(set.effectsQueue());
    EXPECT_EQ(set.effectsQueue()->getFilterType(), 0);
    editor->onEffects();
    EXPECT_EQ(editor->effectsView()->getFilterType(), 0);
}
