// What the application says and offers at start about its documents folder: one thing at a time,
// nothing changed without the user's word but files of no set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/DocumentsAtStart.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"
#include "test_support/HeadlessWindow.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"
#include "widgets/ESActionSheet.h"

namespace nembrix {
namespace {

// Plays one or more starts of the application on a folder. check() stands for a start, and the
// store and set it makes stay in the fixture because the actions chosen afterwards still work on
// them.
class DocumentsAtStartTest : public ::testing::Test {
  protected:
    void SetUp() override { window = makeHeadlessWindow(); }
    void TearDown() override {
        // Alerts are kept outside the fixture, so one left open would be counted by the next test.
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
        Application::reset();
    }

    // The checks on `directory`, with a store and a set of their own.
    std::shared_ptr<ESActionSheet> check(const std::string& directory) {
        // A result here means the folder can't be used. No store or set is made then, and on a
        // fresh fixture the checks below receive null for both.
        if (!SaveProblem::checkDirectory(directory)) {
            store = std::make_unique<ESImageDatabase>(directory);
            set = std::make_unique<ESCapturedImageSet>(store.get(), directory);
        }
        DocumentsAtStart what;
        what.directory = directory;
        what.store = store.get();
        what.set = set.get();
        // Handing over is only counted here, so no further screens are opened.
        what.handOver = [this] { ++handOvers; };
        what.settings = settings;
        return checkDocumentsAtStart(what, *window);
    }

    // Gives the alert as "title: message". With no alert it records a failure and returns an empty
    // string, so the caller's text searches fail too instead of reading past the end of an empty
    // list. A pending alert is also a failure, since only one thing may be said at a time.
    std::string onlyAlert() {
        EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
        EXPECT_TRUE(AlertView::pendingAlerts().empty());
        return AlertView::visibleAlerts().empty() ? std::string()
                                                  : AlertView::visibleAlerts()[0]->title() + ": " +
                                                        AlertView::visibleAlerts()[0]->message();
    }

    // Runs the action of the first entry with this title directly, without a tap. A missing title
    // fails the test instead of passing silently.
    static void choose(const std::shared_ptr<ESActionSheet>& sheet, const std::string& title) {
        for (const auto& entry : sheet->entries())
            if (entry.title == title)
                return entry.action(*sheet);
        ADD_FAILURE() << "no entry " << title;
    }

    TempDir dir;
    std::shared_ptr<Window> window;
    std::unique_ptr<ESImageDatabase> store;
    // Built on a pointer to the store, so it is declared after it and destroyed before it.
    std::unique_ptr<ESCapturedImageSet> set;
    // Null unless a test sets it. The tests that expect something to be told only once need it, as
    // it carries the memory from one start to the next.
    Settings* settings = nullptr;
    int handOvers = 0;
};

// Another run of the application took two pictures in `home` and ended before saving them.
void leaveUnfinishedSet(const std::string& home) {
    // Both objects end with this function, which lets go of the capture folder and leaves only its
    // files behind, as an ended process would.
    ESImageDatabase made(home);
    ESCapturedImageSet earlier(&made, home);
    earlier.setImage1(
        ESCapturedImage::initWithUIImage(Picture(makeTestCard(64, 48), ImageOrientationRight)));
    earlier.setImage2(
        ESCapturedImage::initWithUIImage(Picture(makeTestCard(64, 48), ImageOrientationRight)));
    // A failure here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(earlier.writeTemporaryFiles());
}

// Searches the whole tree below `root`, depth first, for a label containing the text. Hidden and
// transparent views count as well, so a match means the label is present, not that it can be seen.
bool showsText(View& root, const std::string& text) {
    if (auto* label = dynamic_cast<Label*>(&root);
        label && label->text().find(text) != std::string::npos)
        return true;
    for (const auto& child : root.subviews())
        if (showsText(*child, text))
            return true;
    return false;
}

TEST_F(DocumentsAtStartTest, AHomeThatIsAFileIsSaidOnce) {
    const std::string home = dir.path("home");
    std::ofstream(home) << "not a folder";
    EXPECT_EQ(check(home), nullptr);
    const std::string said = onlyAlert();
    EXPECT_NE(said.find(home + " can't be used: it is a file"), std::string::npos) << said;
    EXPECT_NE(said.find("You can still take photos"), std::string::npos) << said;
    // Reading the text back shows that the check did not replace or empty the file in the folder's
    // place.
    std::ifstream stream(home);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), "not a folder");
}

TEST_F(DocumentsAtStartTest, ADamagedLibraryIsMovedAsideOnlyWhenTheUserAgrees) {
    { ESImageDatabase made(dir.root()); }
    Bytes noise(16384);
    // The fixed seed gives the same damage on every run.
    std::mt19937 random(5);
    for (auto& byte : noise)
        byte = static_cast<uint8_t>(random());
    const std::string database = dir.path("images.db");
    ASSERT_TRUE(writeFileAtomically(database, noise));

    auto sheet = check(dir.root());
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->title().find(database + " is damaged"), std::string::npos) << sheet->title();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    choose(sheet, "Leave It");
    EXPECT_EQ(readFileBytes(database), noise);

    // A second check plays the next start. The file is still damaged after "Leave It", so the
    // question has to come again.
    sheet = check(dir.root());
    ASSERT_TRUE(sheet);
    choose(sheet, "Move Aside");
    std::vector<std::string> aside;
    for (const auto& name : dir.fileNames())
        if (name.rfind("images.db.damaged-", 0) == 0)
            aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFileBytes(dir.path(aside[0])), noise);
    // The store starts empty and takes sets again.
    EXPECT_EQ(store->getNumImages(), 0);
    // This is the store that was passed to the checks, with no new check() in between, so moving
    // the file aside must also make the open store usable again.
    EXPECT_FALSE(store->loadFailed());
    EXPECT_TRUE(store->getUniqueImageNameBase());
}

// Once the damaged library is moved aside, the unfinished photo is offered at once, not one start
// later.
TEST_F(DocumentsAtStartTest, AfterMovingTheLibraryAsideTheUnfinishedPhotoIsOfferedAtOnce) {
    // The set has to be left before the noise is written, because leaving it opens the database in
    // the same folder.
    leaveUnfinishedSet(dir.root());
    Bytes noise(16384);
    std::mt19937 random(7);
    for (auto& byte : noise)
        byte = static_cast<uint8_t>(random());
    ASSERT_TRUE(writeFileAtomically(dir.path("images.db"), noise));
    auto sheet = check(dir.root());
    ASSERT_TRUE(sheet);
    // One question at a time: the photo has to wait while the damaged library is being asked
    // about.
    EXPECT_FALSE(showsText(*window, "not finished"));
    choose(sheet, "Move Aside");
    EXPECT_TRUE(showsText(*window, "not finished")) << "the unfinished photo is not offered";
}

// The same incomplete library is told at one start, not at every start.
TEST_F(DocumentsAtStartTest, AnIncompleteLibraryIsToldOnce) {
    Settings remembered(dir.path("settings.json"));
    settings = &remembered;
    TempDir home;
    {
        ESImageDatabase made(home.root());
        // Taking a name base uses up number 1 without storing a row, so the picture written below
        // carries a name the library gave out.
        ASSERT_EQ(made.getUniqueImageNameBase(), "image1_");
    }
    ASSERT_TRUE(writeJpegFile(home.path("image1_final.jpg"),
                              Picture(makeTestCard(40, 30), ImageOrientationUp)));
    // At zero bytes the database has lost its rows and its counter while the picture is still
    // there.
    std::filesystem::resize_file(home.path("images.db"), 0);
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "next start");
        // Null at both starts: an incomplete library is told in an alert and leaves nothing to
        // choose on a sheet.
        EXPECT_EQ(check(home.root()), nullptr);
        EXPECT_EQ(AlertView::visibleAlerts().size(), firstStart ? 1u : 0u);
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
        // Both are let go so that the next round opens the folder afresh; only the settings
        // remember the first start.
        store.reset();
        set.reset();
    }
}

// Files of a cut-short save are offered to be repaired, by the rule of the command line's repair;
// an emptied library's files may be all that is left of its photos, so they stay and are told.
// Either state is told at one start, not at every start, and the unfinished photo comes next.
TEST_F(DocumentsAtStartTest, LeftoversAreRepairedOrLeftOnTheUsersWord) {
    struct Case {
        const char* what;
        bool emptied;        // the database lost its rows and its counter
        const char* answer;  // on the sheet; none: an alert
        // Whether image1_final.jpg is still there after the answer, at the first start and at the
        // next. Only "Repair" removes it.
        bool kept;
    } cases[] = {{"cut-short save, repaired", false, "Repair", false},
                 {"cut-short save, left", false, "Leave It", true},
                 {"emptied library", true, nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        Settings remembered(home.path("settings.json"));
        settings = &remembered;
        {
            ESImageDatabase made(home.root());
            ASSERT_EQ(made.getUniqueImageNameBase(), "image1_");  // never inserted
        }
        ASSERT_TRUE(writeJpegFile(home.path("image1_final.jpg"),
                                  Picture(makeTestCard(40, 30), ImageOrientationUp)));
        // Adds a second thing to ask about, so each case also checks that the unfinished photo
        // waits its turn.
        leaveUnfinishedSet(home.root());
        if (c.emptied)
            std::filesystem::resize_file(home.path("images.db"), 0);
        for (const bool firstStart : {true, false}) {
            SCOPED_TRACE(firstStart ? "first start" : "next start");
            auto sheet = check(home.root());
            if (firstStart) {
                // Checked before any answer is given, and only at the first start, as "Repair" has
                // rightly removed the file by the next.
                EXPECT_TRUE(fileExists(home.path("image1_final.jpg"))) << "removed unasked";
            }
            if (firstStart && c.answer) {
                ASSERT_TRUE(sheet);
                EXPECT_NE(sheet->title().find("lists fewer photos than " + home.root()),
                          std::string::npos)
                    << sheet->title();
                EXPECT_FALSE(showsText(*window, "not finished"));
                choose(sheet, c.answer);
            } else if (firstStart) {
                const std::string said = onlyAlert();
                EXPECT_NE(said.find("lists fewer photos than " + home.root()), std::string::npos)
                    << said;
                EXPECT_FALSE(showsText(*window, "not finished"));
                // Closing the alert is what lets the offer of the unfinished photo follow, which
                // is checked below.
                AlertView::visibleAlerts()[0]->dismiss();
            } else {
                EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "told twice";
                EXPECT_FALSE(showsText(*window, "lists fewer photos")) << "asked twice";
            }
            // The unfinished photo is offered at every start until it is finished or discarded.
            EXPECT_TRUE(showsText(*window, "not finished"));
            EXPECT_EQ(fileExists(home.path("image1_final.jpg")), c.kept);
            store.reset();
            set.reset();
            // The unanswered offer still stands in the old window and would satisfy the next
            // start's search, so that start gets a new one.
            window = makeHeadlessWindow();
        }
    }
}

TEST_F(DocumentsAtStartTest, AnUnfinishedSetIsOfferedToBeFinishedOrDiscarded) {
    for (const char* answer : {"Finish", "Discard"}) {
        SCOPED_TRACE(answer);
        TempDir home;
        {
            // Another run of the application took the pictures and ended before saving them.
            ESImageDatabase made(home.root());
            ESCapturedImageSet earlier(&made, home.root());
            earlier.setImage1(ESCapturedImage::initWithUIImage(
                Picture(makeTestCard(64, 48), ImageOrientationRight)));
            earlier.setImage2(ESCapturedImage::initWithUIImage(
                Picture(makeTestCard(64, 48), ImageOrientationRight)));
            ASSERT_TRUE(earlier.writeTemporaryFiles());
        }
        // Looked up only after the earlier set is gone, because a folder that a set still holds is
        // not listed as abandoned.
        const auto folders = CaptureFolder::abandoned(home.root());
        ASSERT_EQ(folders.size(), 1u);
        // Both answers run in one fixture, so the count starts again for each.
        handOvers = 0;
        auto sheet = check(home.root());
        ASSERT_TRUE(sheet);
        EXPECT_NE(sheet->title().find("not finished"), std::string::npos);
        choose(sheet, answer);
        if (std::string(answer) == "Finish") {
            EXPECT_EQ(handOvers, 1);
            // "Finish" must load the pictures into the set given to the checks, with pixels and
            // orientation, before the editing screens could use them.
            ASSERT_TRUE(set->image1() && set->image2());
            EXPECT_FALSE(set->image1()->mat().empty());
            EXPECT_EQ(set->capturedOrientation(), ImageOrientationRight);
            // The set takes over the very folder that was found, not a copy.
            EXPECT_EQ(set->temporaryFolder(), folders[0]);
            EXPECT_TRUE(CaptureFolder::abandoned(home.root()).empty()) << "the set holds it";
        } else {
            EXPECT_EQ(handOvers, 0);
            EXPECT_FALSE(std::filesystem::exists(folders[0]));
        }
        // The set goes before the store it points to, and both before the folder is removed at the
        // end of the round.
        set.reset();
        store.reset();
    }
}

}  // namespace
}  // namespace nembrix
