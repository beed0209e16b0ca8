/*
 * Drives view controllers, alerts, sheets, rotation, the status bar and key presses through a
 * window without a display. Animated changes are checked in two steps: what holds right after the
 * call, and what holds once the main run loop has been advanced by the length of the animation.
 * Controllers under test write their callbacks into lists, so the order of calls is compared and
 * not just their number. The application object and the default notification centre are shared
 * between tests, so a test that observes the centre must take its observers off again before its
 * locals go.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "test_support/HeadlessWindow.h"

using namespace nembrix;

namespace {
// One list for all recording controllers, so calls made on different controllers can be compared
// in the order they came.
std::vector<std::string> journal;

// Logs each life-cycle call as "name.event". The animated flag is dropped, so animated and
// immediate transitions differ in the journal just by when their entries arrive.
class Recording : public ViewController {
  public:
    explicit Recording(std::string name) : name_(std::move(name)) {}
    void viewDidLoad() override { journal.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { journal.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { journal.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { journal.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { journal.push_back(name_ + ".didDisappear"); }

  private:
    std::string name_;
};
}  // namespace

class ScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = makeHeadlessWindow();
        // Cleared after the window is made, so entries written while the old window is replaced do
        // not reach the next test.
        journal.clear();
    }
    std::shared_ptr<Window> window;
};

TEST_F(ScreensTest, NavigationStackCallbacksInOrder) {
    auto a = std::make_shared<Recording>("a");
    auto b = std::make_shared<Recording>("b");
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.willAppear", "a.didAppear"}));
    journal.clear();
    nav->pushViewController(b, true);
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_EQ(b->navigationController(), nav.get());
    // An animated push makes the "will" calls before it returns, the incoming screen first; the
    // "did" calls are still owed at this point.
    EXPECT_EQ(journal, (std::vector<std::string>{"b.load", "b.willAppear", "a.willDisappear"}));
    RunLoop::main().advance(0.3);
    EXPECT_EQ(journal.back(), "b.didAppear");
    // The covered screen's view leaves the tree when the push ends, though its controller stays in
    // the stack and can be popped back to.
    EXPECT_EQ(a->view()->superview(), nullptr);
    journal.clear();
    auto popped = nav->popViewController(false);
    EXPECT_EQ(popped, b);
    // Without animation all four calls are made before the pop returns, so the clock need not be
    // advanced. The two "will" calls come before the two "did" calls.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.willAppear", "b.willDisappear",
                                                 "b.didDisappear", "a.didAppear"}));
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST_F(ScreensTest, PopToAndNavigationItemsReachTheBars) {
    auto a = std::make_shared<Recording>("a"), b = std::make_shared<Recording>("b"),
         c = std::make_shared<Recording>("c");
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    // Set before c is pushed: the bar must pick the title up from the item of whichever controller
    // comes to the top.
    c->navigationItem().title = "Third";
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Third");
    nav->popToRootViewController(false);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Popping to the root drops b and c in one call and clears their link to the stack, even
    // though this test still holds c.
    EXPECT_EQ(c->navigationController(), nullptr);
}

TEST_F(ScreensTest, ModalPresentationAndDismissal) {
    auto root = std::make_shared<Recording>("root");
    auto modal = std::make_shared<Recording>("modal");
    window->setRootViewController(root);
    journal.clear();
    bool presented = false, dismissed = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(modal->presentingViewController(), root.get());
    // The link to the presenter is set at once, but the completion waits for the animation; it
    // must not have run yet.
    EXPECT_FALSE(presented);
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(presented);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_EQ(modal->view()->window(), window.get());
    // The modal dismisses itself, and the presenter's side is cleaned up too. Not animated, so the
    // completion has run by the time the call returns.
    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(journal.back(), "root.didAppear");
}

TEST_F(ScreensTest, ApplicationPostsOrientationAndLifecycleNotifications) {
    std::vector<std::string> names;
    // All four observers are registered under the fixture's own address, so a single removal by
    // that owner takes them all off.
    auto& center = NotificationCenter::defaultCenter();
    for (const char* n :
         {kDeviceOrientationDidChangeNotification, kApplicationWillResignActiveNotification,
          kApplicationDidBecomeActiveNotification, kApplicationWillEnterForegroundNotification})
        center.addObserver(this, n, [&](const Notification& note) { names.push_back(note.name); });
    auto& app = Application::shared();
    app.setDeviceOrientation(DeviceOrientationLandscapeLeft);
    app.setDeviceOrientation(DeviceOrientationLandscapeLeft);  // no change, no notice
    app.willResignActive();
    app.willEnterForeground();
    app.didBecomeActive();
    // The handlers refer to the local list of names, and the centre outlives this test; left in
    // place they would write to a dead object on the next post.
    center.removeObserver(this);
    EXPECT_EQ(names, (std::vector<std::string>{kDeviceOrientationDidChangeNotification,
                                               kApplicationWillResignActiveNotification,
                                               kApplicationWillEnterForegroundNotification,
                                               kApplicationDidBecomeActiveNotification}));
    EXPECT_EQ(app.statusBarFrame().height(), 20);
    app.setStatusBarHidden(true);
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
}

TEST_F(ScreensTest, OpenURLOnlyForKnownSchemes) {
    auto& app = Application::shared();
    std::vector<std::string> opened;
    // Stands in for the system's opener and records what reaches it. Of the three openURL calls
    // below two arrive: the first is refused before the opener is asked.
    app.setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_FALSE(app.canOpenURL("promo://offer"));
    EXPECT_FALSE(app.openURL("promo://offer"));
    app.registerURLScheme("promo");
    EXPECT_TRUE(app.openURL("promo://offer"));
    // Accepted although the test registered just "promo": web addresses need no registration.
    EXPECT_TRUE(app.openURL("https://example.org"));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ScreensTest, AlertWithOneButtonDismissesOnTap) {
    bool closed = false;
    auto alert = std::make_shared<AlertView>("Processing error!", "Something failed", "Close",
                                             [&] { closed = true; });
    alert->show();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    // Converting to a null view gives the coordinates that the window's tap expects, wherever the
    // alert has placed its button.
    Rect f = alert->button()->convertRectTo(alert->button()->bounds(), nullptr);
    window->tap(f.center());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(ScreensTest, AlertsWaitForEachOtherInsteadOfStacking) {
    std::vector<std::shared_ptr<AlertView>> alerts;
    for (const char* title : {"First", "Second", "Third"}) {
        alerts.push_back(std::make_shared<AlertView>(title, "", "Close"));
        // All three are shown in a row without a tap in between, so the second and third have to
        // queue behind the first.
        alerts.back()->show();
    }
    // Asks the alerts themselves instead of the list of visible ones, so an overlay that was put
    // up but not listed would still be counted.
    const auto overlaysOnWindow = [&] {
        int count = 0;
        for (const auto& alert : alerts)
            count += alert->isVisible() ? 1 : 0;
        return count;
    };
    for (const char* title : {"First", "Second", "Third"}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(AlertView::visibleAlerts().front()->title(), title);
        EXPECT_EQ(overlaysOnWindow(), 1);
        // Copied out of the list before the tap, because the tap takes the alert off it. Closing
        // one brings up the next, which the following round expects by title.
        auto shown = AlertView::visibleAlerts().front();
        window->tap(shown->button()->convertRectTo(shown->button()->bounds(), nullptr).center());
    }
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(AlertView::pendingAlerts().empty());
}

TEST_F(ScreensTest, SystemActionSheetButtonIndexes) {
    auto sheet = std::make_shared<SystemActionSheet>("Stop current operation?", "Cancel", "Stop");
    // No button has the index -1, so a later 1 proves that the handler ran and with which button.
    int dismissedWith = -1;
    sheet->setDismissHandler([&](SystemActionSheet&, int i) { dismissedWith = i; });
    sheet->showInView(*window);
    ASSERT_EQ(sheet->numberOfButtons(), 2);
    // The destructive button comes first and cancel last, although the constructor takes the
    // cancel title before the other.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    auto cancel = sheet->buttons()[1];
    window->tap(cancel->convertRectTo(cancel->bounds(), nullptr).center());
    EXPECT_EQ(dismissedWith, 1);
    EXPECT_FALSE(sheet->isVisible());
}

namespace {
// Logs the rotation callbacks with the orientation they are given, and layout passes among them.
// The "did" entry carries the orientation that was left, the other two the new one. The
// constructor's mask decides which orientations the screen accepts.
class Turning : public ViewController {
  public:
    explicit Turning(unsigned orientations = OrientationMaskAll) : orientations_(orientations) {}
    std::vector<std::string> calls;
    void willRotateToInterfaceOrientation(int o, double) override {
        calls.push_back("will" + std::to_string(o));
    }
    void willAnimateRotationToInterfaceOrientation(int o, double) override {
        calls.push_back("animate" + std::to_string(o));
    }
    void didRotateFromInterfaceOrientation(int o) override {
        calls.push_back("did" + std::to_string(o));
    }
    void viewWillLayoutSubviews() override { calls.push_back("layout"); }
    unsigned supportedInterfaceOrientations() const override { return orientations_; }

  private:
    unsigned orientations_;
};
}  // namespace

TEST_F(ScreensTest, RotationTurnsAndResizesTheWindowsContent) {
    auto top = std::make_shared<Turning>();
    auto nav = std::make_shared<NavigationController>(top);
    window->setRootViewController(nav);
    auto band = View::create<View>(Rect{0, 500, 320, 68});  // a bar kept at the bottom
    band->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    top->view()->addSubview(band);
    // The first layout is done and its entries dropped here, so a "layout" seen later must come
    // from the turn.
    window->layoutIfNeeded();
    top->calls.clear();
    std::vector<std::string> notes;
    NotificationCenter::defaultCenter().addObserver(
        this, kStatusBarOrientationDidChangeNotification,
        [&](const Notification& n) { notes.push_back(n.name); });
    Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeRight);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The screen is laid out for the new shape inside the turn; the turn's end comes later.
    EXPECT_EQ(top->calls, (std::vector<std::string>{"will3", "animate3", "layout"}));
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_TRUE(isLandscape(Application::shared().statusBarOrientation()));
    // The window's real size swaps sides at once, 320 x 568 to 568 x 320; just the presentation
    // values checked below lag behind and animate.
    EXPECT_EQ(window->bounds().size, (Size{568, 320}));
    EXPECT_EQ(nav->view()->frame(), (Rect{0, 0, 568, 320}));
    EXPECT_EQ(band->frame().width(), top->view()->bounds().width());
    EXPECT_EQ(band->frame().maxY(), top->view()->bounds().height());
    // Shown: at first the content stands as before, halfway it is turned part of the way.
    EXPECT_EQ(nav->view()->presentationBounds().size, (Size{320, 568}));
    RunLoop::main().advance(kRotationDuration / 2);
    // For a rotation matrix, a is the cosine and b the sine, so atan2(b, a) gives the angle shown
    // now. It must lie at least 0.1 radians from both the start and the full quarter turn, in
    // either direction.
    double angle =
        std::atan2(nav->view()->presentationTransform().b, nav->view()->presentationTransform().a);
    EXPECT_GT(std::abs(angle), 0.1);
    EXPECT_LT(std::abs(angle), M_PI / 2 - 0.1);
    EXPECT_EQ(top->calls.back(), "layout");
    RunLoop::main().advance(kRotationDuration / 2);
    // The old orientation, portrait, is 1. This call comes when the animation is over, not at the
    // halfway point, where "layout" was still last.
    EXPECT_EQ(top->calls.back(), "did1");
    EXPECT_TRUE(nav->view()->presentationTransform().isIdentity());
    EXPECT_EQ(nav->view()->presentationFrame(), (Rect{0, 0, 568, 320}));
}

TEST_F(ScreensTest, TheDeviceTurnsTheInterfaceOnlyWhereTheScreenAllowsIt) {
    struct Case {
        unsigned supported;
        int device;
        int interface;
    };
    // Device and interface landscape names are opposite: a device turned left shows the interface
    // turned right. Lying face up gives no direction, and a portrait-only screen refuses the turn;
    // both stay portrait.
    const Case cases[] = {
        {OrientationMaskAll, DeviceOrientationLandscapeLeft, InterfaceOrientationLandscapeRight},
        {OrientationMaskAll, DeviceOrientationLandscapeRight, InterfaceOrientationLandscapeLeft},
        {OrientationMaskAll, DeviceOrientationFaceUp, InterfaceOrientationPortrait},
        {OrientationMaskPortrait, DeviceOrientationLandscapeLeft, InterfaceOrientationPortrait},
    };
    for (const Case& c : cases) {
        // Each case needs its own start: the face-up one expects portrait straight after two cases
        // that ended in landscape.
        SetUp();
        window->setRootViewController(std::make_shared<Turning>(c.supported));
        Application::shared().setDeviceOrientation(c.device);
        RunLoop::main().advance(kRotationDuration);
        EXPECT_EQ(Application::shared().statusBarOrientation(), c.interface);
        EXPECT_EQ(window->bounds().width() > window->bounds().height(), isLandscape(c.interface));
    }
}

TEST_F(ScreensTest, StatusBarFadesOutAndBackInANewStyle) {
    auto& app = Application::shared();
    app.setStatusBarHidden(true, true);
    EXPECT_TRUE(app.isStatusBarHidden());
    // The hidden flag changes at once while the alpha starts from 1 and reaches 0 after the full
    // fade duration.
    EXPECT_EQ(app.statusBarAlpha(), 1);
    RunLoop::main().advance(kStatusBarFadeDuration / 2);
    EXPECT_GT(app.statusBarAlpha(), 0.1);
    EXPECT_LT(app.statusBarAlpha(), 0.9);
    RunLoop::main().advance(kStatusBarFadeDuration / 2);
    EXPECT_EQ(app.statusBarAlpha(), 0);
    app.setStatusBarHidden(false);  // at once
    EXPECT_EQ(app.statusBarAlpha(), 1);
    app.setStatusBarStyle(StatusBarStyle::BlackTranslucent, true);
    EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::BlackTranslucent);
    RunLoop::main().advance(kStatusBarFadeDuration / 2);
    // A style change fades out in the first half and back in during the second, so the bar is
    // fully transparent at the midpoint, while the style already reads as the new one.
    EXPECT_EQ(app.statusBarAlpha(), 0);
    RunLoop::main().advance(kStatusBarFadeDuration / 4);
    EXPECT_GT(app.statusBarAlpha(), 0.1);
    RunLoop::main().advance(kStatusBarFadeDuration / 4);
    EXPECT_EQ(app.statusBarAlpha(), 1);
}

// The window's states map to the life-cycle calls a phone makes: a window minimised while it has
// the focus resigns and goes to the background; one brought back becomes active again.
TEST_F(ScreensTest, StateChangesPostTheLifeCycleInBetween) {
    std::vector<std::string> names;
    auto& center = NotificationCenter::defaultCenter();
    for (const char* n :
         {kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
          kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification})
        center.addObserver(this, n, [&](const Notification& note) { names.push_back(note.name); });
    auto& app = Application::shared();
    const std::string resign = kApplicationWillResignActiveNotification,
                      background = kApplicationDidEnterBackgroundNotification,
                      foreground = kApplicationWillEnterForegroundNotification,
                      active = kApplicationDidBecomeActiveNotification;
    // Each row starts from the state the row before left, so their order matters. Active and
    // Background are two steps apart with Inactive between them: going straight across posts two
    // notices, stopping at Inactive posts one. The first row holds just when the application does
    // not start out active.
    const struct {
        ApplicationState to;
        std::vector<std::string> posted;
    } steps[] = {
        {ApplicationState::Active, {active}},
        {ApplicationState::Active, {}},  // no change
        {ApplicationState::Inactive, {resign}},
        {ApplicationState::Active, {active}},
        {ApplicationState::Background, {resign, background}},
        {ApplicationState::Background, {}},
        {ApplicationState::Active, {foreground, active}},
        {ApplicationState::Inactive, {resign}},
        {ApplicationState::Background, {background}},
        {ApplicationState::Inactive, {foreground}},
    };
    int step = 0;
    for (const auto& s : steps) {
        // Emptied per step, so a step that changes nothing must leave the list empty.
        names.clear();
        app.changeState(s.to);
        EXPECT_EQ(names, s.posted) << "step " << step;
        EXPECT_EQ(app.state(), s.to);
        ++step;
    }
    center.removeObserver(this);
}

// Esc and Ctrl+Z press the frontmost control that has the key and could be tapped now.
TEST_F(ScreensTest, KeysPressTheFrontmostTappableControlWithThatKey) {
    // A window of its own, so the buttons added here are the ones that compete for keys.
    auto keyWindow = View::create<Window>(Rect{0, 0, 320, 568});
    auto back = View::create<Button>(Rect{10, 10, 60, 30});
    auto undo = View::create<Button>(Rect{100, 10, 60, 30});
    std::vector<std::string> pressed;
    back->setKeyEquivalent({kKeyEscape});
    undo->setKeyEquivalent({'z', KeyModifierControl});
    back->addTarget(this, ControlEventTouchUpInside,
                    [&](Control&, unsigned) { pressed.push_back("back"); });
    undo->addTarget(this, ControlEventTouchUpInside,
                    [&](Control&, unsigned) { pressed.push_back("undo"); });
    keyWindow->addSubview(back);
    keyWindow->addSubview(undo);

    EXPECT_FALSE(keyWindow->pressKey({'z'}));  // without Ctrl: another key
    EXPECT_TRUE(keyWindow->pressKey({'z', KeyModifierControl}));
    EXPECT_TRUE(keyWindow->pressKey({kKeyEscape}));
    EXPECT_EQ(pressed, (std::vector<std::string>{"undo", "back"}));

    // A sheet over everything with its own cancel takes Esc; what lies under it does not.
    auto sheet = View::create<View>(Rect{0, 0, 320, 568});
    auto cancel = View::create<Button>(Rect{10, 500, 300, 40});
    cancel->setKeyEquivalent({kKeyEscape});
    cancel->addTarget(this, ControlEventTouchUpInside,
                      [&](Control&, unsigned) { pressed.push_back("cancel"); });
    sheet->addSubview(cancel);
    // Added last, so it lies in front of both buttons. "back" still has Esc, but the sheet's own
    // button now wins.
    keyWindow->addSubview(sheet);
    pressed.clear();
    EXPECT_TRUE(keyWindow->pressKey({kKeyEscape}));
    EXPECT_FALSE(keyWindow->pressKey({'z', KeyModifierControl}));  // covered by the sheet
    EXPECT_EQ(pressed, (std::vector<std::string>{"cancel"}));

    // Hidden, disabled or no key: nothing is pressed.
    sheet->removeFromSuperview();
    // With the sheet gone nothing covers the buttons any more, so the refusals below come from
    // their own state: one disabled, the other hidden.
    back->setEnabled(false);
    undo->setHidden(true);
    pressed.clear();
    EXPECT_FALSE(keyWindow->pressKey({kKeyEscape}));
    EXPECT_FALSE(keyWindow->pressKey({'z', KeyModifierControl}));
    EXPECT_FALSE(keyWindow->pressKey({}));
    EXPECT_TRUE(pressed.empty());
}
