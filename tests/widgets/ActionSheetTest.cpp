/*
 * Drives action sheets in a 320x480 window on a virtual clock, so that sliding, fading and removal
 * move on when a test calls advance and can be checked at exact moments. The tests show a sheet,
 * compare its frames with sizes worked out by hand, tap entries through the window and close it. A
 * shown sheet keeps itself alive until its closing animation has run, so checks for an emptied
 * window come 0.3 seconds or more after close. The system sheet's screen and a sheet without its
 * images are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/Log.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "test_support/TempDir.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESActionSheetViewController.h"

using namespace nembrix;

class ActionSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the window, so that whatever the views schedule lands on the virtual clock.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
    }
    void advance(double s) { RunLoop::main().advance(s); }
    std::shared_ptr<Window> window;
};

TEST_F(ActionSheetTest, HeightsWithoutEntries) {
    auto empty = ESActionSheet::create();
    empty->showInView(*window);
    EXPECT_DOUBLE_EQ(empty->sheetView()->frame().height(), 35);

    auto titled = ESActionSheet::create();
    titled->setTitle("Are you sure you want to delete this photo?");
    titled->showInView(*window);
    double titleBottom = titled->titleLabel()->frame().maxY();
    EXPECT_GT(titleBottom, 15);
    EXPECT_DOUBLE_EQ(titled->sheetView()->frame().height(), titleBottom + 25);
    // The title leaves 15 free at each side of the 300-wide sheet: 300 - 2 * 15 = 270.
    EXPECT_DOUBLE_EQ(titled->titleLabel()->frame().width(), 270);
    empty->close();
    titled->close();
    advance(0.3);
    EXPECT_FALSE(titled->isShown());
}

TEST_F(ActionSheetTest, EntriesAreStackedAndTheSheetSlidesUp) {
    auto sheet = ESActionSheet::create();
    sheet->addEntryWithTitle("Stop", nullptr, true, {});
    sheet->addEntryWithTitle("Continue", nullptr, false, {});
    sheet->showInView(*window);
    auto& panel = sheet->sheetView();
    // 20 + 41 + 10 + 41 + 25
    EXPECT_DOUBLE_EQ(panel->frame().height(), 137);
    EXPECT_DOUBLE_EQ(panel->frame().width(), 300);
    // frame() holds the resting place as soon as the sheet is shown, here 341, while
    // presentationFrame() follows the animation. The sheet rests 2 above the window's lower edge.
    EXPECT_DOUBLE_EQ(panel->frame().minY(), 480 - 2 - 137);  // where it ends
    EXPECT_GE(panel->presentationFrame().minY(), 479);       // where it starts
    EXPECT_DOUBLE_EQ(sheet->overlayView()->presentationAlpha(), 0);
    advance(0.3);
    EXPECT_NEAR(panel->presentationFrame().maxY(), 478, 1e-9);
    // The backdrop fades for longer than the sheet slides: at 0.3 seconds the sheet is in place
    // but the fade is unfinished, and by 0.5 it is complete.
    EXPECT_LT(sheet->overlayView()->presentationAlpha(), 1);
    advance(0.2);
    EXPECT_DOUBLE_EQ(sheet->overlayView()->presentationAlpha(), 1);
    auto stop = std::dynamic_pointer_cast<Button>(panel->subviews()[0]);
    ASSERT_TRUE(stop);
    // The first entry sits 20 below the sheet's top; the second follows at 20 + 41 + 10 = 71.
    EXPECT_EQ(stop->frame(), (Rect{15, 20, 270, 41}));
    EXPECT_EQ(stop->currentTitle(), "Stop");
    EXPECT_NE(stop->backgroundImageForState(ControlStateNormal), nullptr);
    sheet->close();
    advance(0.3);
}

TEST_F(ActionSheetTest, EntryActionRunsAndCloseRemovesEverything) {
    auto sheet = ESActionSheet::create();
    std::vector<std::string> ran;
    sheet->addEntryWithTitle("Delete", nullptr, true, [&](ESActionSheet& s) {
        ran.push_back("delete");
        s.close();
    });
    sheet->addEntryWithTitle("Cancel", nullptr, false,
                             [&](ESActionSheet&) { ran.push_back("cancel"); });
    sheet->setCloseAction([&](ESActionSheet&) { ran.push_back("closed"); });
    std::weak_ptr<ESActionSheet> weak = sheet;
    sheet->showInView(*window);
    sheet.reset();  // the shown sheet keeps itself alive
    ASSERT_FALSE(weak.expired());
    advance(0.5);
    // Holds the panel but not the sheet; a lasting shared_ptr to the sheet would make the expiry
    // check at the end fail.
    auto panel = weak.lock()->sheetView();
    // Tapping the backdrop does nothing.
    window->tap({160, 50});
    EXPECT_TRUE(ran.empty());
    auto cancel = panel->subviews()[1];
    // tap takes a point in window coordinates, so the button's bounds are converted out of its own
    // space first.
    window->tap(cancel->convertRectTo(cancel->bounds(), nullptr).center());
    EXPECT_EQ(ran, (std::vector<std::string>{"cancel"}));  // entries do not close by themselves
    auto del = panel->subviews()[0];
    window->tap(del->convertRectTo(del->bounds(), nullptr).center());
    advance(0.29);
    // Delete has run and begun the close. At 0.29 seconds the close action is still to come; at
    // 0.31 it has run and the sheet is gone.
    EXPECT_EQ(ran.size(), 2u);
    advance(0.02);
    EXPECT_EQ(ran, (std::vector<std::string>{"cancel", "delete", "closed"}));
    EXPECT_TRUE(window->subviews().empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(ActionSheetTest, QuarterTurnedSheetIsLaidOutForTheTurnedSize) {
    auto sheet = ESActionSheet::create();
    sheet->addEntryWithTitle("Stop", nullptr, true, {});
    sheet->showInView(*window, 1);
    auto& container = sheet->rotationView();
    ASSERT_TRUE(container);
    // An odd number of quarter turns swaps the window's sides. Centred on the window and turned by
    // 90 degrees, this 480x320 container covers 320x480 on screen.
    EXPECT_EQ(container->bounds().size, (Size{480, 320}));
    EXPECT_EQ(container->center(), (Point{160, 240}));
    AffineTransform t = container->transform();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 2, 1e-9);
    // 20 less than the width it is laid out in: 480 - 20 here, 320 - 20 when upright.
    EXPECT_DOUBLE_EQ(sheet->sheetView()->frame().width(), 460);
    EXPECT_EQ(sheet->overlayView()->frame().size, (Size{480, 320}));
    // Turned container covers the window exactly.
    Rect onScreen = container->frame();
    EXPECT_NEAR(onScreen.width(), 320, 1e-9);
    EXPECT_NEAR(onScreen.height(), 480, 1e-9);
    // q = 2 keeps the size.
    auto upside = ESActionSheet::create();
    upside->showInView(*window, 2);
    EXPECT_EQ(upside->rotationView()->bounds().size, (Size{320, 480}));
    sheet->close();
    upside->close();
    advance(0.3);
    EXPECT_TRUE(window->subviews().empty());  // the containers go too
}

TEST_F(ActionSheetTest, ASheetShownTwiceLeavesNothingBehindToSwallowTaps) {
    int tapped = 0;
    auto behind = View::create<Button>(Rect{100, 200, 120, 40});
    behind->addTarget(nullptr, ControlEventTouchUpInside, [&](Control&, unsigned) { ++tapped; });
    window->addSubview(behind);
    for (const int turns : {1, 0, 2}) {
        auto sheet = ESActionSheet::create();
        sheet->addEntryWithTitle("Stop", nullptr, true, [](ESActionSheet& s) { s.close(); });
        sheet->showInView(*window, turns);
        sheet->showInView(*window, turns);
        // A repeated show must change nothing, even with another turn: this asks for 2, 1 and 3
        // after 1, 0 and 2.
        sheet->showInView(*window, (turns + 1) % 4);
        advance(0.5);
        // The button behind counts as one. An upright sheet puts its backdrop and panel straight
        // into the window, making 3; a turned one adds a single container, making 2.
        EXPECT_EQ(window->subviews().size(), turns == 0 ? 3u : 2u) << turns;
        sheet->close();
        advance(0.3);
        EXPECT_EQ(window->subviews().size(), 1u) << turns;
        EXPECT_FALSE(sheet->rotationView()) << turns;
        // The centre of the button behind; a leftover backdrop would take this tap and leave the
        // count at 0.
        window->tap({160, 220});
        EXPECT_EQ(tapped, 1) << turns;
        tapped = 0;
    }
}

namespace {
class RecordingDelegate : public ActionSheetDelegate {
  public:
    // -1 means no answer yet, since 0 is a real button index and the one the test expects.
    int index = -1;
    void actionSheetDidDismiss(SystemActionSheet&, int i) override { index = i; }
};
}  // namespace

TEST_F(ActionSheetTest, SystemSheetScreenAsksPassesTheAnswerOnAndGoesAway) {
    Application::reset();
    auto appWindow = View::create<Window>(Screen::main().bounds());
    Application::shared().setWindow(appWindow);
    auto root = std::make_shared<ViewController>();
    appWindow->setRootViewController(root);
    auto screen = std::make_shared<ESActionSheetViewController>();
    auto delegate = std::make_shared<RecordingDelegate>();
    screen->delegate = delegate;
    root->presentViewController(screen, false);
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), unsigned(OrientationMaskAll));
    ASSERT_TRUE(screen->sheet());
    EXPECT_EQ(screen->sheet()->title(), "Stop current operation?");
    EXPECT_EQ(screen->sheet()->buttonTitle(screen->sheet()->destructiveButtonIndex()), "Stop");
    EXPECT_EQ(screen->sheet()->buttonTitle(screen->sheet()->cancelButtonIndex()), "Cancel");
    auto stop = screen->sheet()->buttons()[0];
    appWindow->tap(stop->convertRectTo(stop->bounds(), nullptr).center());
    // The clock is not advanced in this test, so the answer and the dismissal must both happen
    // within the tap.
    EXPECT_EQ(delegate->index, 0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ActionSheetTest, MissingArtworkLogsAndStillShowsAWorkingSheet) {
    TempDir empty;
    // Set before the sheet is created and cleared once it is shown, so its image lookups meet an
    // empty folder. Put no ASSERT in between: its early return would leave the variable set for
    // later tests.
    setenv("NEMBRIX_RESOURCES", empty.root().c_str(), 1);
    ScopedLogCapture log;
    auto sheet = ESActionSheet::create();
    bool stopped = false;
    sheet->addEntryWithTitle("Stop", nullptr, true, [&](ESActionSheet& s) {
        stopped = true;
        s.close();
    });
    sheet->showInView(*window);
    unsetenv("NEMBRIX_RESOURCES");
    EXPECT_TRUE(log.contains("dialogBack"));
    EXPECT_TRUE(log.contains("bottomBarBtnRed"));
    EXPECT_EQ(sheet->sheetView()->image(), nullptr);
    advance(0.5);
    auto stop = sheet->sheetView()->subviews()[0];
    window->tap(stop->convertRectTo(stop->bounds(), nullptr).center());
    advance(0.3);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(window->subviews().empty());
}
