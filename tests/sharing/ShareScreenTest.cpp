/*
 * Drives the share screen as a person would, with taps sent through a real window, and checks what
 * the sharing kit does as a result. The fixture puts a window, a root controller and a kit working
 * in a temporary folder on top of a virtual clock. A test presents the screen, taps a row and
 * advances the clock, then looks at the recorded events, the alerts or the files. Application and
 * run loop are shared state, so they are reset around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"
#include "sharing/ESShareViewController.h"
#include "sharing/SharingAlerts.h"
#include "sharing/TestSharingEnvironment.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// Listens to both sides at once: what the presenter of the screen hears, and what the kit reports
// for each sharer. The two lists are kept apart so that a test can check each order exactly. Title
// and path are copied during the finished call, so the checks need not rely on the sharer
// afterwards.
struct Events : ESShareViewDelegate, SharerDelegate {
    std::vector<std::string> presenter;
    std::vector<std::string> kit;
    std::string lastTitle;
    std::string lastPath;
    void sharingStarted() override { presenter.push_back("started"); }
    void sharingFinished() override { presenter.push_back("finished"); }
    void sharerStartedSending(Sharer& s) override { kit.push_back("started " + s.name()); }
    void sharerFinishedSending(Sharer& s) override {
        kit.push_back("finished " + s.name());
        lastTitle = s.item().title;
        lastPath = s.resultPath();
    }
};

class ShareScreenTest : public testing::Test {
  protected:
    // The resets come first, so that the window and controller are built on a fresh run loop and
    // application. The kit reports to events_ until a test sets another delegate.
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        window_ = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window_);
        root_ = std::make_shared<ViewController>();
        window_->setRootViewController(root_);
        kit_ = std::make_unique<SharingKit>(SharingConfiguration{}, testSharingEnvironment(dir_));
        kit_->setDefaultDelegate(&events_);
    }
    void TearDown() override {
        // An alert left open by one test would otherwise be counted among the visible alerts of
        // the next.
        for (auto& alert : AlertView::visibleAlerts()) {
            alert->dismiss();
        }
        // Screens still shown go now, not while the process ends (after the notification
        // center they would unregister from).
        window_->setRootViewController(nullptr);
        Application::reset();
    }

    // Shows a new screen with a small test picture and advances the clock so that the animated
    // presentation is over on return. Without that, a tap could meet a screen still on its way in.
    std::shared_ptr<ESShareViewController> present() {
        auto screen = std::make_shared<ESShareViewController>(*kit_);
        screen->imageToShare = Picture(makeTestCard(80, 60), ImageOrientationUp);
        screen->sharingDelegate = &events_;
        root_->presentViewController(screen, true);
        RunLoop::main().advance(1);
        return screen;
    }

    // Taps the middle of the row's button in window coordinates, so the touch goes through hit
    // testing and a covered button would not respond. The cell has to exist in the table. A failed
    // assertion ends only this helper, and the calling test goes on.
    void tapButtonOfRow(ESShareViewController& screen, int row) {
        auto cell = std::dynamic_pointer_cast<ESShareViewCell>(screen.tableView()->cellAt(row));
        ASSERT_TRUE(cell) << row;
        const auto& button = cell->button();
        window_->tap(button->convertRectTo(button->bounds(), nullptr).center());
        RunLoop::main().advance(1);
    }

    // Joins each row's label and button title, as in "Email/Send". A row without a cell gives "-",
    // so the list keeps one entry per row and later rows do not shift.
    std::vector<std::string> rowLabels(ESShareViewController& screen) {
        std::vector<std::string> labels;
        for (int row = 0; row < screen.numberOfRows(); ++row) {
            auto cell = std::dynamic_pointer_cast<ESShareViewCell>(screen.tableView()->cellAt(row));
            labels.push_back(cell ? cell->label()->text() + "/" + cell->button()->currentTitle()
                                  : "-");
        }
        return labels;
    }

    // Members are destroyed in reverse order, so the folder, declared first, goes last, after the
    // kit that works in it.
    TempDir dir_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<ViewController> root_;
    std::unique_ptr<SharingKit> kit_;
    Events events_;
};

TEST_F(ShareScreenTest, InstagramRowOnlyWhenItsSchemeOpens) {
    auto screen = present();
    EXPECT_EQ(rowLabels(*screen),
              (std::vector<std::string>{"Email/Send", "Facebook/Share", "Twitter/Share",
                                        "Save to Photo Album/Save", "Copy to Clipboard/Copy",
                                        "Open With.../Open", "Show in Folder/Show"}));
    // The first screen has to be gone before the same root controller presents the next one.
    screen->onClose();
    RunLoop::main().advance(1);

    // The new row goes in after the photo album and moves the rows from the clipboard on down by
    // one, so row numbers in these tests depend on whether the scheme is registered.
    Application::shared().registerURLScheme("instagram");
    auto withInstagram = present();
    EXPECT_EQ(rowLabels(*withInstagram),
              (std::vector<std::string>{"Email/Send", "Facebook/Share", "Twitter/Share",
                                        "Save to Photo Album/Save", "Instagram/Share",
                                        "Copy to Clipboard/Copy", "Open With.../Open",
                                        "Show in Folder/Show"}));
}

// Every row shares through its target once the screen is gone, with the text the target takes,
// and the presenter hears started and finished; also after the screen was turned.
TEST_F(ShareScreenTest, EachRowSharesWithItsTextAfterTheScreenHasGone) {
    // Needed for row 4 to be Instagram; without the scheme that row is the clipboard.
    Application::shared().registerURLScheme("instagram");
    const struct {
        int row;
        const char* sharer;
        const char* text;
    } cases[] = {{0, kEmailSharer, "Created in Nembrix \n"},
                 {1, kFacebookSharer, "Created in Nembrix \n"},
                 {2, kTwitterSharer, "Created in #nembrix \n"},
                 {3, kPhotoAlbumSharer, "Created in Nembrix \n"},
                 {4, kInstagramSharer, "Created in #nembrix \n"}};
    for (const int orientation : {1, 3}) {
        Application::shared().setStatusBarOrientation(orientation);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sharer << " in orientation " << orientation);
            // The recorder lives for the whole test, so it is emptied before each share to compare
            // exact lists.
            events_.presenter.clear();
            events_.kit.clear();
            auto screen = present();
            tapButtonOfRow(*screen, c.row);
            // The tap also advances the clock, so by now the screen has closed and the share has
            // run to its end.
            EXPECT_EQ(root_->presentedViewController(), nullptr);
            EXPECT_EQ(events_.presenter, (std::vector<std::string>{"started", "finished"}));
            EXPECT_EQ(events_.kit, (std::vector<std::string>{std::string("started ") + c.sharer,
                                                             std::string("finished ") + c.sharer}));
            EXPECT_EQ(events_.lastTitle, c.text);
            EXPECT_TRUE(fileExists(events_.lastPath)) << events_.lastPath;
            // The local pointer keeps the dismissed screen alive, which allows a look at whether
            // it let go of its picture.
            EXPECT_TRUE(screen->imageToShare.empty()) << "the picture is dropped";
        }
    }
}

TEST_F(ShareScreenTest, CloseSharesNothingAndTellsNobody) {
    auto screen = present();
    // The close button is the custom view of the first item on the left of the bar. It is tapped
    // in window coordinates, like the rows.
    const auto& close = screen->navigationBar()->item().leftItems.at(0).customView;
    window_->tap(close->convertRectTo(close->bounds(), nullptr).center());
    RunLoop::main().advance(1);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_TRUE(events_.presenter.empty());
    EXPECT_TRUE(events_.kit.empty());
    // The documents folder is not even created, so closing leaves nothing on disk.
    EXPECT_FALSE(fileExists(dir_.path("documents")));
}

TEST_F(ShareScreenTest, FacebookBarFollowsTheLoginAndLogoutHidesIt) {
    // Must come before present(), because the line about the login is logged while the screen
    // comes up.
    ScopedLogCapture log;
    auto screen = present();
    EXPECT_TRUE(log.contains("Facebook is not yet authorized"));
    EXPECT_TRUE(screen->toolbar()->isHidden());
    // With the bar hidden, the table takes its room and reaches the bottom of the view.
    EXPECT_DOUBLE_EQ(screen->tableView()->frame().maxY(), screen->view()->bounds().height());
    // The bar sits below the status bar the window draws over the top.
    EXPECT_DOUBLE_EQ(screen->navigationBar()->frame().y(), 20);
    EXPECT_DOUBLE_EQ(screen->navigationBar()->frame().height(), 44);
    // The shadow starts where the navigation bar ends: 20 + 44 = 64.
    EXPECT_DOUBLE_EQ(screen->topShadow()->frame().y(), 64);

    // A share on the desktop only keeps the post: it logs nobody in.
    tapButtonOfRow(*screen, 1);
    EXPECT_FALSE(kit_->isFacebookAuthorized());
    ASSERT_TRUE(kit_->storeFacebookSession("token", 0));  // as a login's hand-back does
    ASSERT_TRUE(kit_->isFacebookAuthorized());

    // The tap closed the first screen, and the session was stored after that, so a new screen is
    // needed to show the bar for a stored login.
    auto again = present();
    EXPECT_TRUE(log.contains("Facebook is already authorized"));
    EXPECT_FALSE(again->toolbar()->isHidden());
    EXPECT_DOUBLE_EQ(again->toolbar()->alpha(), 1);
    EXPECT_DOUBLE_EQ(again->toolbar()->frame().maxY(), again->view()->bounds().height());
    // The table now ends where the toolbar begins, so the last row is not covered.
    EXPECT_DOUBLE_EQ(again->tableView()->frame().maxY(), again->toolbar()->frame().y());

    again->onLogout();
    EXPECT_FALSE(kit_->isFacebookAuthorized());
    const auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Logout successful");
    EXPECT_EQ(alerts[0]->message(), "Nembrix has been logged out from Facebook");
    // Logging out updates the screen already on display: the bar goes and the table grows back to
    // the bottom.
    EXPECT_TRUE(again->toolbar()->isHidden());
    EXPECT_DOUBLE_EQ(again->tableView()->frame().maxY(), again->view()->bounds().height());
}

// With the kit's own alerts: an album that cannot be written says where and why; a saved
// picture says where it went.
TEST_F(ShareScreenTest, KitAlertsTellWhereThePictureWentOrWhyNot) {
    SharingAlerts alerts;
    // Takes the place of events_ as the kit's delegate, so results now appear as alerts and
    // events_.kit stays empty.
    kit_->setDefaultDelegate(&alerts);
    // A plain file where the folder should be makes creating Pictures/Nembrix fail for any user,
    // whereas missing write permission would not stop root.
    ASSERT_TRUE(writeFileAtomically(dir_.path("Pictures"), std::string("not a folder")));
    tapButtonOfRow(*present(), 3);
    auto shown = AlertView::visibleAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "Sharing failed");
    EXPECT_NE(shown[0]->message().find(dir_.path("Pictures/Nembrix")), std::string::npos)
        << shown[0]->message();
    // Dismissed before the next share, so that each check can expect exactly one visible alert.
    shown[0]->dismiss();

    // With the blocking file gone, the same row succeeds and the kit can create the folder.
    std::filesystem::remove(dir_.path("Pictures"));
    tapButtonOfRow(*present(), 3);
    shown = AlertView::visibleAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "Saved to Photo Album");
    // The slash at the end asks for a path inside the album folder, while the failure above only
    // had to name the folder.
    EXPECT_NE(shown[0]->message().find(dir_.path("Pictures/Nembrix/")), std::string::npos);
    shown[0]->dismiss();

    // Facebook and Twitter on the desktop: the post is kept, and the alert says so.
    for (const int row : {1, 2}) {
        tapButtonOfRow(*present(), row);
        shown = AlertView::visibleAlerts();
        ASSERT_EQ(shown.size(), 1u) << row;
        EXPECT_EQ(shown[0]->title(), "Saved for posting");
        EXPECT_EQ(shown[0]->message(),
                  "Saved for posting: the picture waits in " + dir_.path("documents/pending"));
        shown[0]->dismiss();
    }
    // Keeping a post for later must not count as a login.
    EXPECT_FALSE(kit_->isFacebookAuthorized());
}

TEST_F(ShareScreenTest, TurnedScreenHasLowerBarsBelowTheStatusBarWhenItShows) {
    // Runs the same checks with a top edge of 20 while the status bar shows and 0 while it is
    // hidden.
    for (const bool statusBarHidden : {false, true}) {
        SCOPED_TRACE(statusBarHidden ? "status bar hidden" : "status bar shown");
        Application::shared().setStatusBarHidden(statusBarHidden);
        auto screen = present();
        // Turned after the screen is up, so the layout has to follow the change and not merely
        // start out right.
        Application::shared().setStatusBarOrientation(3);
        RunLoop::main().advance(1);
        const double top = statusBarHidden ? 0 : 20;
        EXPECT_DOUBLE_EQ(screen->navigationBar()->frame().y(), top);
        EXPECT_DOUBLE_EQ(screen->navigationBar()->frame().height(), 32);
        // The turned bar is 32 high instead of 44, so shadow and table start at 20 + 32 = 52, or
        // at 32 without the status bar.
        EXPECT_DOUBLE_EQ(screen->topShadow()->frame().y(), top + 32);
        EXPECT_DOUBLE_EQ(screen->tableView()->frame().y(), top + 32);
        EXPECT_DOUBLE_EQ(screen->tableView()->frame().maxY(), screen->view()->bounds().height());
        // Dismissed without animation and turned back upright, so that the second round starts
        // from the same state as the first.
        root_->dismissViewController(false);
        Application::shared().setStatusBarOrientation(1);
        RunLoop::main().advance(1);
    }
}

TEST_F(ShareScreenTest, TappingTheStatusBarScrollsTheListToTheTop) {
    // Five rows and the Facebook bar: turned, the rows are taller than the room between the bars.
    Application::shared().registerURLScheme("instagram");
    // A stored session brings up the Facebook bar, which takes height away from the list.
    ASSERT_TRUE(kit_->storeFacebookSession("token", 0));
    auto screen = present();
    Application::shared().setStatusBarOrientation(3);
    RunLoop::main().advance(1);
    const auto& table = screen->tableView();
    // The list must have something to scroll; otherwise the offset would be 0 all along and the
    // last check would prove nothing.
    ASSERT_GT(table->maximumContentOffset().y, 0);
    table->setContentOffset({0, table->maximumContentOffset().y});
    // The status bar covers the top 20 units, so y = 10 hits its middle and not the navigation bar
    // below it.
    window_->tap({240, 10});
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
}

}  // namespace
}  // namespace nembrix
