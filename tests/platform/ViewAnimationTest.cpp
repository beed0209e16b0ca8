/*
 * Checks that a view keeps two sets of values: the model, which takes the new value at once, and
 * the presentation, which moves there over time. Changes made inside the block given to animate()
 * are the ones animated. Each test starts on a fresh virtual clock and moves it with advance(), so
 * a value part of the way through can be compared with an exact number. The tests also cover hit
 * testing during an animation, completion callbacks and the spinner.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ActivityIndicatorView.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

using namespace nembrix;

class ViewAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }
    RunLoop& loop() { return RunLoop::main(); }
    // With a linear curve the shown value is start + (end - start) * elapsed / duration, which the
    // tests can work out by hand.
    AnimationOptions linear(double delay = 0) {
        AnimationOptions o;
        o.curve = AnimationCurve::Linear;
        o.delay = delay;
        return o;
    }
};

TEST_F(ViewAnimationTest, ModelValueAtOncePresentationOverTime) {
    auto v = View::create<View>(Rect{0, 0, 100, 100});
    double finishedAt = -1;
    animate(
        1.0,
        [&] {
            v->setAlpha(0);
            v->setCenter({150, 50});
        },
        [&](bool finished) {
            EXPECT_TRUE(finished);
            finishedAt = loop().now();
        },
        linear());
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->center(), (Point{150, 50}));
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
    loop().advance(0.25);
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-9);
    // The centre began at 50, so a quarter of the way to 150 is 75.
    EXPECT_NEAR(v->presentationCenter().x, 75, 1e-9);
    loop().advance(0.75);
    // The clock starts at 0 after the reset, so the time of completion equals the duration.
    EXPECT_DOUBLE_EQ(finishedAt, 1.0);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0);
    EXPECT_FALSE(v->hasRunningAnimations());
}

TEST_F(ViewAnimationTest, DelayHoldsTheOldValueAndEaseInStartsSlowly) {
    auto v = View::create<View>(Rect{0, 0, 10, 10});
    auto o = linear(0.5);
    o.curve = AnimationCurve::EaseIn;
    bool done = false;
    animate(
        1.0, [&] { v->setAlpha(0); }, [&](bool) { done = true; }, o);
    // Measured from the call, the delay ends at 0.5, half way is at 1.0 and the end at 1.5. An
    // ease-in has covered less than half the change at half time, so the alpha is still above 0.5.
    loop().advance(0.4);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
    loop().advance(0.6);  // half way through the ease-in
    EXPECT_GT(v->presentationAlpha(), 0.5);
    EXPECT_LT(v->presentationAlpha(), 0.9);
    EXPECT_FALSE(done);
    loop().advance(0.5);
    EXPECT_TRUE(done);
}

TEST_F(ViewAnimationTest, ANewAnimationStartsFromWhatIsShown) {
    auto v = View::create<View>(Rect{0, 0, 10, 10});
    animate(
        1.0, [&] { v->setAlpha(0); }, {}, linear());
    loop().advance(0.5);
    AnimationOptions o = linear();
    // The model alpha is already 0 here while 0.5 is shown. Starting from the model would make the
    // view jump, so the new run goes from 0.5 to 1 and shows 0.75 half way.
    o.beginFromCurrentState = true;
    animate(
        1.0, [&] { v->setAlpha(1); }, {}, o);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-9);  // no jump
    loop().advance(0.5);
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-9);
}

TEST_F(ViewAnimationTest, FrameAndTransformAnimate) {
    auto v = View::create<View>(Rect{0, 0, 100, 50});
    animate(
        1.0,
        [&] {
            // The frame is set while the transform is still the identity, so its size becomes the
            // size of the bounds; after the quarter turn, width and height would change places.
            v->setFrame({100, 0, 200, 50});
            v->setTransform(AffineTransform::rotation(M_PI / 2));
        },
        {}, linear());
    loop().advance(0.5);
    Rect b = v->presentationBounds();
    EXPECT_NEAR(b.width(), 150, 1e-9);
    AffineTransform t = v->presentationTransform();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 4, 1e-9);
    // Blending the matrix entries one by one would give (0.5, 0.5) half way, a length of about
    // 0.71, and the view would shrink as it turns.
    EXPECT_NEAR(std::hypot(t.a, t.b), 1, 1e-9);  // turns without shrinking
}

TEST_F(ViewAnimationTest, AnimatedViewsTakeTouchesOnlyWhenAllowed) {
    auto window = View::create<Window>(Rect{0, 0, 100, 100});
    auto v = View::create<View>(Rect{0, 0, 100, 100});
    window->addSubview(v);
    animate(1.0, [&] { v->setAlpha(0.5); });
    // While it animates, the view is passed over and the touch falls to the window behind it.
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), window.get());
    loop().advance(1.0);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), v.get());
    AnimationOptions o;
    o.allowUserInteraction = true;
    animate(
        1.0, [&] { v->setAlpha(1); }, {}, o);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), v.get());
}

TEST_F(ViewAnimationTest, ZeroDurationChangesAtOnceAndCompletesOnTheLoop) {
    auto v = View::create<View>(Rect{0, 0, 10, 10});
    bool done = false;
    animate(
        0, [&] { v->setAlpha(0.2); }, [&](bool) { done = true; });
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0.2);
    EXPECT_FALSE(done);
    // The completion waits for the loop even when there is nothing to animate, so code after
    // animate() runs before it; advancing by 0 is enough to deliver it.
    loop().advance(0);
    EXPECT_TRUE(done);
}

TEST_F(ViewAnimationTest, SpinnerTurnsContinuouslyOnTheLoopClock) {
    auto spinner = View::create<ActivityIndicatorView>();
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    loop().advance(0.25);
    AffineTransform t = spinner->presentationTransform();
    // A quarter of a second gives a quarter turn, so one turn takes a second.
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 2, 1e-9);
    loop().advance(1.0);  // a whole turn later: same angle again
    t = spinner->presentationTransform();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 2, 1e-9);
    // The turning exists in the presentation alone; the model transform stays free for the view's
    // owner.
    EXPECT_TRUE(spinner->transform().isIdentity());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_TRUE(spinner->presentationTransform().isIdentity());
}
