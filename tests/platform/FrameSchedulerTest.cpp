#include <gtest/gtest.h>

#include <cmath>

#include "platform/ActivityIndicatorView.h"
#include "platform/FrameScheduler.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

using namespace nembrix;

class FrameSchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }
    // Draws when due at `now`, as the window backend does; true when it drew.
    bool turn(double now, bool animating = false) {
        if (!scheduler.shouldDraw(now, View::displayChangeCount(), animating))
            return false;
        scheduler.drew(now, View::displayChangeCount(), animating);
        return true;
    }
    FrameScheduler scheduler;
};

// Idle: after the first frame nothing is drawn and the loop may sleep without a limit.
TEST_F(FrameSchedulerTest, DrawsOnceAndThenSleepsWhileNothingChanges) {
    EXPECT_TRUE(turn(0));
    for (double t = 0.1; t < 2; t += 0.1)
        EXPECT_FALSE(turn(t)) << t;
    EXPECT_TRUE(std::isinf(scheduler.waitBeforeNextTurn(2, View::displayChangeCount(), false)));
    EXPECT_EQ(scheduler.framesDrawn(), 1u);
}

// Each kind of change a view makes brings one frame, not more.
TEST_F(FrameSchedulerTest, EveryKindOfViewChangeBringsOneFrame) {
    auto window = View::create<Window>(Rect{0, 0, 100, 100});
    auto label = View::create<Label>(Rect{0, 0, 50, 20});
    auto child = View::create<View>(Rect{0, 0, 10, 10});
    window->addSubview(label);
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"centre",
         [&] {
             label->setCenter({30, 30});
         }},
        {"bounds",
         [&] {
             label->setBounds({0, 0, 60, 20});
         }},
        {"alpha", [&] { label->setAlpha(0.5); }},
        {"hidden", [&] { label->setHidden(true); }},
        {"background", [&] { label->setBackgroundColor(Color::white()); }},
        {"layer", [&] { label->layer().cornerRadius = 4; }},
        {"text", [&] { label->setText("changed"); }},
        {"text colour", [&] { label->setTextColor(Color::white()); }},
        {"added", [&] { window->addSubview(child); }},
        {"to the back", [&] { window->sendSubviewToBack(child.get()); }},
        {"removed", [&] { child->removeFromSuperview(); }},
        {"marked", [&] { label->setNeedsDisplay(); }},
    };
    double now = 0;
    ASSERT_TRUE(turn(now));
    for (const auto& c : cases) {
        now += 1;
        EXPECT_FALSE(turn(now)) << "before " << c.what;
        c.change();
        EXPECT_TRUE(turn(now)) << c.what;
        EXPECT_FALSE(turn(now + 0.5)) << "after " << c.what;
        now += 0.5;
    }
    // Setting a value a view already has is no change.
    label->setCenter(label->center());
    label->setHidden(label->isHidden());
    EXPECT_FALSE(turn(now + 1));
}

// Input and exposure ask for a frame even when no view changed; frames keep 1/60 s apart.
TEST_F(FrameSchedulerTest, RequestedFramesKeepTheFrameInterval) {
    ASSERT_TRUE(turn(0));
    scheduler.requestFrame();
    EXPECT_FALSE(turn(0.005));
    EXPECT_NEAR(scheduler.waitBeforeNextTurn(0.005, View::displayChangeCount(), false),
                FrameScheduler::kFrameInterval - 0.005, 1e-9);
    EXPECT_TRUE(turn(FrameScheduler::kFrameInterval));
    EXPECT_FALSE(turn(1));
}

// An animation draws frame after frame, and once more after it ends so its end shows.
TEST_F(FrameSchedulerTest, AnimationsDrawUntilOneFrameAfterTheirEnd) {
    auto window = View::create<Window>(Rect{0, 0, 100, 100});
    auto moving = View::create<View>(Rect{0, 0, 10, 10});
    window->addSubview(moving);
    ASSERT_TRUE(turn(0, treeShowsAnimation(*window)));
    animate(0.5, [&] { moving->setCenter({80, 80}); });
    int frames = 0;
    double t = 0;
    for (; t <= 1.0; t += 0.01) {
        RunLoop::main().advance(0.01);
        frames += turn(RunLoop::main().now(), treeShowsAnimation(*window));
    }
    // About 30 frames over half a second, then one for the end, then none.
    EXPECT_GE(frames, 25);
    EXPECT_LE(frames, 35);
    EXPECT_FALSE(treeShowsAnimation(*window));
    EXPECT_FALSE(turn(RunLoop::main().now() + 1, false));
}

// Hidden or fully transparent views do not keep the window drawing; a spinner does while shown.
TEST_F(FrameSchedulerTest, OnlyVisibleAnimationsCount) {
    auto window = View::create<Window>(Rect{0, 0, 100, 100});
    auto holder = View::create<View>(Rect{0, 0, 50, 50});
    auto spinner = View::create<ActivityIndicatorView>();
    holder->addSubview(spinner);
    window->addSubview(holder);
    EXPECT_FALSE(treeShowsAnimation(*window));
    spinner->startAnimating();
    EXPECT_TRUE(treeShowsAnimation(*window));
    holder->setAlpha(0);
    EXPECT_FALSE(treeShowsAnimation(*window));
    holder->setAlpha(1);
    holder->setHidden(true);
    EXPECT_FALSE(treeShowsAnimation(*window));
    holder->setHidden(false);
    spinner->stopAnimating();
    EXPECT_FALSE(treeShowsAnimation(*window));
    // A fade to transparent is shown while it runs.
    animate(0.3, [&] { holder->setAlpha(0); });
    EXPECT_TRUE(treeShowsAnimation(*window));
    RunLoop::main().advance(0.4);
    EXPECT_FALSE(treeShowsAnimation(*window));
}
