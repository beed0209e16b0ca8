/*
 * Checks when a label bubble shows, hides and swaps its content, then how it is sized and how its
 * outline is drawn. The timing cases run on a virtual clock: they call show, hide or update,
 * advance the clock by hand and look at the state in between. In them alpha() is the value an
 * animation is heading for, presentationAlpha() is the value on screen at that moment, and
 * isHidden() turns true only once a fade-out has ended. The path cases need neither window nor
 * clock.
 */
#include <gtest/gtest.h>

#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "widgets/ESLabelBubbleView.h"

using namespace nembrix;

// The bubble covers x 60 to 260 and y 100 to 200 of the window, which is what the tap positions
// below rely on.
class BubbleViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
        bubble = View::create<ESLabelBubbleView>(Rect{60, 100, 200, 100});
        window->addSubview(bubble);
    }
    // Virtual time moves only through this call, so the sums of the steps are exact points on a
    // test's timeline.
    void advance(double s) { RunLoop::main().advance(s); }
    std::shared_ptr<Window> window;
    std::shared_ptr<ESLabelBubbleView> bubble;
};

TEST_F(BubbleViewTest, DefaultsAndTouchToHideSetsInteraction) {
    EXPECT_EQ(bubble->calloutOrientation(), 0);
    EXPECT_EQ(bubble->gradientColor(), Color::white());
    EXPECT_FALSE(bubble->isUserInteractionEnabled());
    bubble->setTouchToHide(true);
    EXPECT_TRUE(bubble->isUserInteractionEnabled());
    EXPECT_TRUE(bubble->isExclusiveTouch());
    // The inset applies on both sides, which is where the 52 and 44 points in the sizing test come
    // from.
    EXPECT_EQ(ESLabelBubbleView::labelInset, (Size{26, 22}));
}

TEST_F(BubbleViewTest, ShowFadesInAndHidesItselfAfterTheTimeout) {
    bubble->hideBubbleAnimated(false);
    ASSERT_TRUE(bubble->isHidden());
    bubble->setAutoHideTimeout(2);
    bubble->showBubbleAnimated(true);
    EXPECT_FALSE(bubble->isHidden());
    // Partway into the fade-in; the wide bounds avoid depending on the exact animation curve.
    advance(0.15);
    EXPECT_GT(bubble->presentationAlpha(), 0.05);
    EXPECT_LT(bubble->presentationAlpha(), 0.95);
    advance(1.8);  // 1.95 s
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->alpha(), 1);
    advance(0.1);  // 2.05 s: the fade-out has begun
    EXPECT_EQ(bubble->alpha(), 0);
    // alpha() is already 0 because it holds the fade's target, yet the view must stay unhidden
    // until the fade has finished, or the bubble would vanish at once.
    EXPECT_FALSE(bubble->isHidden());
    advance(0.3);
    EXPECT_TRUE(bubble->isHidden());
}

// The first show would hide the bubble at 2 s, the second at 3.5 s. Being fully visible at 3 s
// proves that the first schedule was dropped, and at 3.9 s the second has run out, fade included.
TEST_F(BubbleViewTest, ShowingAgainReplacesThePendingSelfHiding) {
    bubble->setAutoHideTimeout(2);
    bubble->showBubbleAnimated(false);
    advance(1.5);
    bubble->showBubbleAnimated(false);
    advance(1.5);  // 3 s after the first show, 1.5 after the second
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->alpha(), 1);
    advance(0.9);
    EXPECT_TRUE(bubble->isHidden());
}

TEST_F(BubbleViewTest, ZeroTimeoutStaysUntilHidden) {
    // No timeout is set here, so the default must mean no hiding by itself, however long the clock
    // runs.
    bubble->showBubbleAnimated(false);
    advance(1000);
    EXPECT_FALSE(bubble->isHidden());
    bubble->hideBubbleAnimated(true);
    advance(0.31);
    EXPECT_TRUE(bubble->isHidden());
}

TEST_F(BubbleViewTest, ForcedUpdateOfHiddenBubbleShowsNewContentWithAFade) {
    bubble->hideBubbleAnimated(false);
    // The delay of 1.0 is not waited for when the bubble is hidden: the new text is checked below
    // before the clock has moved.
    bubble->updateBubble([&] { bubble->label()->setText("Second picture"); }, 1.0, true);
    EXPECT_EQ(bubble->label()->text(), "Second picture");  // in place before it shows
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_DOUBLE_EQ(bubble->presentationAlpha(), 0);
    advance(0.3);
    EXPECT_DOUBLE_EQ(bubble->presentationAlpha(), 1);
}

// Without force the content is still changed at once, ready for the next show, but the bubble is
// not brought up.
TEST_F(BubbleViewTest, UnforcedUpdateOfHiddenBubbleStaysHidden) {
    bubble->hideBubbleAnimated(false);
    bool ran = false;
    bubble->updateBubble([&] { ran = true; }, 0.5, false);
    EXPECT_TRUE(ran);
    advance(2);
    EXPECT_TRUE(bubble->isHidden());
}

// Timeline: the old content stays untouched until 0.5 s, fades out by 0.75 s, is swapped while
// invisible, and the new content is fully in at 1.0 s.
TEST_F(BubbleViewTest, UpdateOfVisibleBubbleCrossFadesAfterTheDelay) {
    bubble->showBubbleAnimated(false);
    bool ran = false;
    bubble->updateBubble([&] { ran = true; }, 0.5, false);
    advance(0.5);
    EXPECT_FALSE(ran);
    EXPECT_DOUBLE_EQ(bubble->presentationAlpha(), 1);
    advance(0.25);
    EXPECT_TRUE(ran);
    EXPECT_NEAR(bubble->presentationAlpha(), 0, 1e-9);
    advance(0.25);
    EXPECT_DOUBLE_EQ(bubble->presentationAlpha(), 1);
}

TEST_F(BubbleViewTest, UnforcedUpdateKeepsTheSelfHidingSchedule) {
    bubble->setAutoHideTimeout(2);
    bubble->showBubbleAnimated(false);
    advance(1.0);
    // An empty function is accepted as the update. The cross-fade must not push back the hiding
    // due at 2 s.
    bubble->updateBubble({}, 0, false);
    advance(1.05);  // 2.05 s after showing: hiding has started
    EXPECT_EQ(bubble->alpha(), 0);
    advance(0.3);
    EXPECT_TRUE(bubble->isHidden());
}

// The forced update at 1 s moves the hiding from 2 s to 3 s. At 2.5 s the bubble is still up; at
// 3.35 s the fade-out is over too.
TEST_F(BubbleViewTest, ForcedUpdateRestartsTheSelfHidingFromTheCall) {
    bubble->setAutoHideTimeout(2);
    bubble->showBubbleAnimated(false);
    advance(1.0);
    bubble->updateBubble({}, 0, true);
    advance(1.5);  // 2.5 s after showing, 1.5 after the update
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->alpha(), 1);
    advance(0.85);
    EXPECT_TRUE(bubble->isHidden());
}

TEST_F(BubbleViewTest, ShowDuringAFadeOutKeepsTheBubbleVisible) {
    bubble->showBubbleAnimated(false);
    bubble->hideBubbleAnimated(true);
    // The fade-out is still running here. Its completion must not hide the bubble once the second
    // show has taken over.
    advance(0.1);
    bubble->showBubbleAnimated(true);
    advance(1);
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->alpha(), 1);
}

TEST_F(BubbleViewTest, TouchHidesOnlyWhenTouchToHide) {
    bubble->showBubbleAnimated(false);
    // This is the bubble's centre. Waiting 0.5 s afterwards is longer than a fade-out takes, so a
    // hide started by mistake would be noticed.
    window->tap({160, 150});
    advance(0.5);
    EXPECT_FALSE(bubble->isHidden());
    bubble->setTouchToHide(true);
    window->tap({160, 150});
    advance(0.31);
    EXPECT_TRUE(bubble->isHidden());
}

TEST_F(BubbleViewTest, LabelBubbleSizing) {
    bubble->label()->setText("Hi");
    Size text = bubble->label()->sizeThatFits({200, 1000});
    Size s = bubble->sizeThatFits({200, 1000});
    EXPECT_DOUBLE_EQ(s.width, text.width + 52);
    EXPECT_DOUBLE_EQ(s.height, text.height + 44);
    // Makes sure that the plain height is under 80; otherwise the minimum height checked next
    // could pass without having any effect.
    EXPECT_LT(s.height, 80);
    // Orientations 1 and 2 need at least 80 points of height, while 4 goes back to the plain
    // height.
    for (int side : {1, 2}) {
        bubble->setCalloutOrientation(side);
        EXPECT_DOUBLE_EQ(bubble->sizeThatFits({200, 1000}).height, 80);
    }
    bubble->setCalloutOrientation(4);
    EXPECT_DOUBLE_EQ(bubble->sizeThatFits({200, 1000}).height, s.height);
}

TEST(BubblePathTest, ArrowSitsOnItsEdgeAtItsPosition) {
    // The four numbers after the two tens place arrows along the edges, with the top first, the
    // left second and the bottom last; -1 means no arrow. For 0.5 along the bottom, the 20 wide
    // base travels within 15 to 185, so it starts at 15 + 0.5 * 150 = 90 and the tip is at x 100.
    Rect r{0, 0, 200, 100};
    // Bottom arrow, centred: the tip is 10 below the bottom edge in the middle of the inner span.
    Path p = ESBubbleView::newPathForRect(r, 10, 10, -1, -1, -1, 0.5);
    Rect box = p.boundingBox();
    EXPECT_NEAR(box.maxY(), 110, 1e-6);
    EXPECT_NEAR(box.minY(), 0, 1e-6);
    EXPECT_TRUE(p.contains({100, 105}));
    EXPECT_FALSE(p.contains({40, 105}));
    // Position 0 puts the base at the start of the inset edge: 15 + [0, 20].
    Path left = ESBubbleView::newPathForRect(r, 10, 10, 0, -1, -1, -1);
    // The base spans 15 to 35, so its middle is at x 25.
    EXPECT_TRUE(left.contains({25, -5}));
    EXPECT_FALSE(left.contains({60, -5}));
    // Left edge arrow near the bottom.
    Path side = ESBubbleView::newPathForRect(r, 10, 10, -1, 1, -1, -1);
    EXPECT_NEAR(side.boundingBox().minX(), -10, 1e-6);
    // On the left edge the base travels within 15 to 85. Position 1 puts it at 65 to 85, with the
    // tip at y 75.
    EXPECT_TRUE(side.contains({-5, 75}));
    // Corners are rounded.
    EXPECT_FALSE(p.contains({1, 1}));
    EXPECT_TRUE(p.contains({1, 50}));
}
