/*
 * Checks scrolling at two levels: ScrollMotion alone, as a function of time, and then ScrollView
 * driven by fingers put on a Window. The fixture resets the run loop to a virtual clock, so time
 * passes when a test calls advance() and the results do not depend on the machine's speed. Touches
 * go in through the window and reach the content until a scroll view takes them over;
 * TouchRecorder content shows which calls arrived, and the delegate callbacks show what the scroll
 * view reported. Fixture tests that loop over cases call SetUp() again to start each case afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ScrollMotion.h"
#include "platform/ScrollView.h"
#include "platform/Window.h"

using namespace nembrix;

namespace {

// Content that handles its own touches and writes down what it heard.
class TouchRecorder : public View {
  public:
    using View::View;
    // One entry per call in order of arrival, however many touches the set holds, so a test can
    // compare the whole sequence at once.
    std::vector<std::string> heard;
    void touchesBegan(const TouchSet&, const Event&) override { heard.push_back("began"); }
    void touchesMoved(const TouchSet&, const Event&) override { heard.push_back("moved"); }
    void touchesEnded(const TouchSet&, const Event&) override { heard.push_back("ended"); }
    void touchesCancelled(const TouchSet&, const Event&) override { heard.push_back("cancelled"); }
};

using Strings = std::vector<std::string>;

}  // namespace

// Samples the motion 240 times a second. At 1200 points a second one step covers 5 points, so the
// limit of 10 lets real movement through and still catches a jump.
TEST(ScrollMotionTest, GlidesSlowsAndSettlesWithinTheRange) {
    struct Case {
        const char* what;
        double x0, v0, lo, hi, rate;
        bool bounces;
        double final;
        double furthest;  // largest position on the way
    };
    const double kNormal = ScrollView::kDecelerationNormal, kFast = ScrollView::kDecelerationFast;
    // With the normal rate the glide ends at 100 + 599.4 - 0.25 = 699.15, with the fast one at 100
    // + 119.4 - 0.05 = 219.35; both stay well inside 2000, so no edge disturbs the formula. A
    // `furthest` of -1 leaves the overshoot unchecked.
    const Case cases[] = {
        {"at rest", 100, 0, 0, 500, kNormal, true, 100, 100},
        // The glide covers velocity / (1000 ln(1/rate)) less the last crawl below rest speed.
        {"normal glide", 100, 1200, 0, 2000, kNormal, true, 100 + 1200 / 2.002 - 0.25, -1},
        {"fast glide", 100, 1200, 0, 2000, kFast, true, 100 + 1200 / 10.05 - 0.05, -1},
        {"into the edge, bouncing", 450, 1200, 0, 500, kNormal, true, 500, 520},
        {"into the edge, stopping", 450, 1200, 0, 500, kNormal, false, 500, 500},
        {"released past the start", -40, 0, 0, 500, kNormal, true, 0, 0},
        {"released past the end", 530, -300, 0, 500, kNormal, true, 500, 530},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollMotion m(c.x0, c.v0, c.lo, c.hi, c.rate, c.bounces);
        EXPECT_NEAR(m.finalPosition(), c.final, 0.1);
        EXPECT_DOUBLE_EQ(m.positionAt(0), c.x0);
        // The last sample must be the resting place itself, or a view that stops at the end time
        // would be left a fraction away from it.
        EXPECT_DOUBLE_EQ(m.positionAt(m.endTime()), m.finalPosition());
        EXPECT_LT(m.endTime(), 8);
        double furthest = c.x0, previous = c.x0;
        // Runs 0.1 s past the end, so the motion must also hold still once it is over.
        for (double t = 0; t <= m.endTime() + 0.1; t += 1.0 / 240) {
            double x = m.positionAt(t);
            furthest = std::max(furthest, x);
            EXPECT_LT(std::abs(x - previous), 10) << "jump at " << t;
            previous = x;
        }
        // Equal values mean that no overshoot is allowed. Both come from literals in the table, so
        // comparing them exactly is sound; 1e-9 allows for rounding in the motion.
        if (c.furthest >= 0 && c.furthest == c.final) {
            EXPECT_LE(furthest, c.final + 1e-9);
        } else if (c.furthest >= 0) {
            EXPECT_GT(furthest, c.furthest - 15);  // overshoots by about velocity / 30
        }
    }
}

// The first argument is the pull past the edge, the second the length of the view. For one length
// the shown distance must keep growing with the pull yet stay below both: a pull of 5000 on a
// 480-point view still shows less than 480. No pull, or a view without length, gives 0.
TEST(ScrollMotionTest, RubberBandGivesLessThanTheFingerAndNeverAWholeView) {
    EXPECT_EQ(ScrollMotion::rubberBand(0, 480), 0);
    EXPECT_EQ(ScrollMotion::rubberBand(100, 0), 0);
    double last = 0;
    for (double d : {10.0, 100.0, 480.0, 5000.0}) {
        double shown = ScrollMotion::rubberBand(d, 480);
        EXPECT_GT(shown, last);
        EXPECT_LT(shown, d);
        EXPECT_LT(shown, 480);
        last = shown;
    }
}

class ScrollingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the window is made, so that what the test builds afterwards runs on the new
        // clock.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
    }
    // A finger moving by `step` every frame for `frames` frames, then lifted (after `rest`).
    void fling(Point from, Point step, int frames, double rest = 0) {
        window->touchDown(7, from);
        Point p = from;
        for (int i = 0; i < frames; ++i) {
            // Time passes before the move, so a step of 20 points reads as 20 * 60 = 1200 points a
            // second.
            RunLoop::main().advance(1.0 / 60);
            p = p + step;
            window->touchMove(7, p);
        }
        // No move arrives during this pause. A rest of 0 lifts the finger at the same moment as
        // its last move, which keeps the fling's speed.
        RunLoop::main().advance(rest);
        window->touchUp(7, p);
    }
    std::shared_ptr<Window> window;
};

TEST_F(ScrollingTest, ADragTakesTheTouchFromTheContentATapLeavesIt) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    auto content = View::create<TouchRecorder>(Rect{0, 0, 320, 1000});
    scroll->addSubview(content);
    scroll->setContentSize({320, 1000});
    window->addSubview(scroll);

    window->tap({100, 100});
    EXPECT_EQ(content->heard, (Strings{"began", "ended"}));
    // Forgets the tap, so the sequence below belongs to the drag alone.
    content->heard.clear();

    window->touchDown(1, {100, 300});
    window->touchMove(1, {100, 296});  // within the slop: still the content's
    // Now 100 points from the start, the drag becomes the scroll view's: the content hears a
    // cancel in place of this move and nothing of what follows.
    window->touchMove(1, {100, 200});
    window->touchMove(1, {100, 150});
    window->touchUp(1, {100, 150});
    EXPECT_EQ(content->heard, (Strings{"began", "moved", "cancelled"}));
    // 300 - 150: the offset counts from where the finger went down, so the slop is not lost.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
    EXPECT_EQ(window->activeTouchCount(), 0u);
}

TEST_F(ScrollingTest, AZoomablePageInsideAPagingViewStillPages) {
    auto pager = View::create<ScrollView>(Rect{0, 0, 320, 480});
    pager->setPagingEnabled(true);
    // Three pages of 320 points side by side.
    pager->setContentSize({960, 480});
    auto page = View::create<ScrollView>(Rect{0, 0, 320, 480});
    auto picture = View::create<TouchRecorder>(Rect{0, 0, 320, 480});
    page->addSubview(picture);
    page->setContentSize({320, 480});
    page->setMaximumZoomScale(3);
    // The callback refers to the local `picture`, which therefore has to outlive its use by the
    // page.
    page->delegate.viewForZooming = [&](ScrollView&) { return picture.get(); };
    pager->addSubview(page);
    window->addSubview(pager);

    // Fitting the page, the page cannot move sideways: the pager turns.
    window->drag({250, 240}, {100, 240}, 5);
    // The drag covered 150 points, less than half of a page, and the pager must still settle on
    // the next one within this time.
    RunLoop::main().advance(0.3);
    EXPECT_EQ(pager->contentOffset(), (Point{320, 0}));
    pager->setContentOffset({0, 0});

    // Zoomed in, the page moves its picture and the pager stays.
    page->setZoomScale(2);
    // Zooming may itself move the offset, so the drag is measured from here.
    Point before = page->contentOffset();
    window->drag({250, 240}, {150, 240}, 5);
    // A full second brings out any glide or page turn left over; the exact comparison below allows
    // for neither.
    RunLoop::main().advance(1);
    EXPECT_EQ(page->contentOffset(), (Point{before.x + 100, before.y}));
    EXPECT_EQ(pager->contentOffset(), (Point{0, 0}));

    // At its right edge the page lets the pager have the drag.
    page->setContentOffset({page->maximumContentOffset().x, before.y});
    // At scale 2 the content is 640 wide and the largest offset 640 - 320 = 320, so the page has
    // no room left for this drag.
    window->drag({250, 240}, {100, 240}, 5);
    RunLoop::main().advance(0.3);
    EXPECT_EQ(pager->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(page->contentOffset().x, page->maximumContentOffset().x);
}

TEST_F(ScrollingTest, ReleasedContentGlidesOnAndARestingFingerStopsIt) {
    struct Case {
        double rate;
        double rest;      // seconds the finger rests before lifting
        double expected;  // offset when everything has come to rest
    };
    // 20 points a frame is 1200 points a second.
    const Case cases[] = {
        {ScrollView::kDecelerationNormal, 0, 140 + 1200 / 2.002 - 0.25},
        {ScrollView::kDecelerationFast, 0, 140 + 1200 / 10.05 - 0.05},
        {ScrollView::kDecelerationNormal, 0.2, 140},
    };
    for (const Case& c : cases) {
        // A fresh loop and window, so that no clock time or finger is carried over from the
        // previous row.
        SetUp();
        auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
        // The largest offset is 5000 - 480 = 4520, far beyond the longest glide, which ends near
        // 739.
        scroll->setContentSize({320, 5000});
        scroll->setDecelerationRate(c.rate);
        window->addSubview(scroll);
        int ended = 0;
        bool willDecelerate = false;
        scroll->delegate.didEndDragging = [&](ScrollView&, bool d) { willDecelerate = d; };
        scroll->delegate.didEndDecelerating = [&](ScrollView&) { ++ended; };
        // Seven frames of 20 points put the offset at 140 when the finger lifts.
        fling({100, 400}, {0, -20}, 7, c.rest);
        EXPECT_EQ(scroll->contentOffset().y, 140);
        EXPECT_EQ(willDecelerate, c.rest == 0);
        RunLoop::main().advance(4);
        EXPECT_NEAR(scroll->contentOffset().y, c.expected, 0.5);
        // A release without speed must not report the end of a deceleration that never began.
        EXPECT_EQ(ended, c.rest == 0 ? 1 : 0);
        EXPECT_FALSE(scroll->isDecelerating());
    }
}

TEST_F(ScrollingTest, AFlingIntoTheEndBouncesOnlyWhenAllowed) {
    for (bool bounces : {true, false}) {
        SetUp();
        auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
        scroll->setContentSize({320, 1000});  // largest offset 520
        scroll->setBounces(bounces);
        // The drag brings the offset to 440, 80 points short of the end, while a free glide would
        // cover about 600. The edge is therefore met by the glide and not by the finger.
        scroll->setContentOffset({0, 300});
        window->addSubview(scroll);
        double furthest = 0;
        scroll->delegate.didScroll = [&](ScrollView& s) {
            furthest = std::max(furthest, s.contentOffset().y);
        };
        fling({100, 400}, {0, -20}, 7);
        RunLoop::main().advance(3);
        // Both settings come to rest on the limit; they differ in how far the offset went on the
        // way.
        EXPECT_EQ(scroll->contentOffset().y, 520);
        if (bounces)
            EXPECT_GT(furthest, 530);
        else
            EXPECT_EQ(furthest, 520);
    }
}

TEST_F(ScrollingTest, AnimatedZoomTellsItsBeginningAndItsEndAtTheRightPlace) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    auto content = View::create<View>(Rect{0, 0, 320, 480});
    scroll->addSubview(content);
    scroll->setContentSize({320, 480});
    scroll->setMaximumZoomScale(4);
    scroll->delegate.viewForZooming = [&](ScrollView&) { return content.get(); };
    window->addSubview(scroll);
    Strings calls;
    scroll->delegate.willBeginZooming = [&](ScrollView&, View*) { calls.push_back("begin"); };
    scroll->delegate.didEndZooming = [&](ScrollView&, View* v, double s) {
        EXPECT_EQ(v, content.get());
        // The conversion to int cuts off the fraction, so a scale just below 4 would be written as
        // "end 3".
        calls.push_back("end " + std::to_string(int(s)));
    };
    // Filling the view with a one-point square would take a scale of hundreds, so the maximum of 4
    // decides. The beginning is reported before the call returns, the end between 0.15 and 0.3
    // seconds later.
    scroll->zoomToRect({100, 100, 1, 1}, true);
    EXPECT_EQ(calls, (Strings{"begin"}));
    RunLoop::main().advance(0.15);
    EXPECT_EQ(calls, (Strings{"begin"}));
    RunLoop::main().advance(0.15);
    EXPECT_EQ(calls, (Strings{"begin", "end 4"}));
    // The tapped point is in the middle of the view, as shown and as set.
    EXPECT_EQ(scroll->contentOffset(), (Point{100.5 * 4 - 160, 100.5 * 4 - 240}));
    EXPECT_EQ(scroll->presentationBounds().origin, scroll->contentOffset());
    // The scroll view's own coordinates move with its offset, so the offset is taken off to get
    // the place on screen: 402 - 242 = 160.
    Point shown = content->convertPointTo({100.5, 100.5}, scroll.get());
    EXPECT_NEAR(shown.x - scroll->contentOffset().x, 160, 1e-9);
    EXPECT_NEAR(shown.y - scroll->contentOffset().y, 240, 1e-9);
}

TEST_F(ScrollingTest, APinchOnTouchHandlingContentTakesBothFingers) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    auto content = View::create<TouchRecorder>(Rect{0, 0, 320, 480});
    scroll->addSubview(content);
    scroll->setContentSize({320, 480});
    scroll->setMaximumZoomScale(3);
    scroll->delegate.viewForZooming = [&](ScrollView&) { return content.get(); };
    window->addSubview(scroll);
    int began = 0, ended = 0;
    scroll->delegate.willBeginZooming = [&](ScrollView&, View*) { ++began; };
    scroll->delegate.didEndZooming = [&](ScrollView&, View*, double) { ++ended; };
    window->touchDown(1, {140, 240});
    window->touchDown(2, {180, 240});
    // The spread grows from 40 to 80 points, hence scale 2. This first move already makes the
    // pinch, so the content hears no "moved" before its touches are cancelled.
    window->touchMove(2, {220, 240});
    EXPECT_NEAR(scroll->zoomScale(), 2, 1e-9);
    EXPECT_EQ(content->heard, (Strings{"began", "began", "cancelled", "cancelled"}));
    // A spread of 160 would ask for scale 4.
    window->touchMove(2, {300, 240});
    EXPECT_NEAR(scroll->zoomScale(), 3, 1e-9);  // held at the limit
    window->touchUp(1, {140, 240});
    window->touchUp(2, {300, 240});
    // Two fingers lift one after the other, yet the zoom begins and ends once.
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(content->heard.size(), 4u);
}

namespace {
// Records the touches that ended while still belonging to the content, through the hook that
// ScrollView offers its subclasses.
class TapWatchingScrollView : public ScrollView {
  public:
    using ScrollView::ScrollView;
    std::vector<int> endedUntaken;  // tap counts

  protected:
    void contentTouchEnded(const Touch& touch) override { endedUntaken.push_back(touch.tapCount); }
};
}  // namespace

TEST_F(ScrollingTest, TouchesTheViewDidNotTakeAreToldToItsSubclass) {
    auto scroll = View::create<TapWatchingScrollView>(Rect{0, 0, 320, 480});
    auto content = View::create<TouchRecorder>(Rect{0, 0, 320, 1000});
    scroll->addSubview(content);
    scroll->setContentSize({320, 1000});
    window->addSubview(scroll);
    window->tap({100, 100}, 2);            // on touch-handling content
    window->drag({100, 300}, {100, 100});  // taken for scrolling
    window->touchDown(3, {50, 50});
    window->touchCancel(3);  // cancelled: not a tap
    // The 2 passed to tap() is the tap count of a single press: the content hears one "began" and
    // one "ended" for it, and the hook is called once.
    EXPECT_EQ(scroll->endedUntaken, (std::vector<int>{2}));
    EXPECT_EQ(content->heard,
              (Strings{"began", "ended", "began", "cancelled", "began", "cancelled"}));
}
