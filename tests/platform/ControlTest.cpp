/*
 * Sends touches through a 320 by 480 window and checks which events its controls report, in what
 * order, and what state they end up in. The fixture holds one button and a list of the events it
 * sent; a test touches a point and compares that list. Touches are handled before the window's
 * call returns, so results are read straight away without running the loop.
 */
#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/RunLoop.h"
#include "platform/SegmentedControl.h"
#include "platform/Window.h"

using namespace nembrix;

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The run loop is shared by the whole process, so it is replaced before the test's views
        // are made.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
        button = View::create<Button>(Rect{100, 100, 100, 40});
        window->addSubview(button);
        // All bits of the mask are set, so no event is filtered out, and `this` is the owner under
        // which the action can later be removed.
        button->addTarget(this, ~0u, [this](Control&, unsigned e) { events.push_back(e); });
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Button> button;
    std::vector<unsigned> events;
};

TEST_F(ControlTest, TapSendsDownThenUpInside) {
    window->tap({150, 120});
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchUpInside}));
    EXPECT_FALSE(button->isHighlighted());
}

// A view moved by a layout that has not run yet is hit where that layout puts it.
TEST_F(ControlTest, ATouchFindsTheViewsWherePendingLayoutPutsThem) {
    struct Shelf : View {
        using View::View;
        void layoutSubviews() override {
            if (!subviews().empty())
                subviews().front()->setFrame({10, 300, 100, 40});
        }
    };
    auto shelf = View::create<Shelf>(Rect{0, 0, 320, 480});
    window->addSubview(shelf);
    shelf->addSubview(button);
    shelf->setNeedsLayout();
    // This point lies in the new frame, y 300 to 340, and far below the old one, which ends at y
    // 140.
    window->tap({60, 320});
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchUpInside}));
    EXPECT_EQ(button->frame(), (Rect{10, 300, 100, 40}));
}

TEST_F(ControlTest, DragAwaySendsExitAndUpOutside) {
    window->touchDown(1, {150, 120});
    EXPECT_TRUE(button->isHighlighted());
    window->touchMove(1, {150, 125});
    // The move to y 125 stayed inside the button (y 100 to 140); this one ends 260 points below
    // it.
    window->touchMove(1, {150, 400});  // far beyond the touch slop
    EXPECT_FALSE(button->isHighlighted());
    window->touchUp(1, {150, 400});
    EXPECT_EQ(events,
              (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchDragInside,
                                     ControlEventTouchDragOutside, ControlEventTouchDragExit,
                                     ControlEventTouchUpOutside}));
}

TEST_F(ControlTest, CancelledTouchSendsCancelAndDoubleTapSendsRepeat) {
    // The last argument is the tap count: at 2 the repeat event comes in place of the plain touch
    // down.
    window->touchDown(1, {150, 120}, 2);
    window->touchCancel(1);
    EXPECT_EQ(events,
              (std::vector<unsigned>{ControlEventTouchDownRepeat, ControlEventTouchCancel}));
}

TEST_F(ControlTest, DisabledControlGetsNoTouches) {
    button->setEnabled(false);
    window->tap({150, 120});
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, ActionsCanBeRemovedByOwner) {
    button->removeTarget(this);
    window->tap({150, 120});
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, ExclusiveTouchViewBlocksSecondFinger) {
    auto other = View::create<Button>(Rect{0, 0, 50, 50});
    window->addSubview(other);
    int otherDowns = 0;
    other->addTarget(this, ControlEventTouchDown, [&](Control&, unsigned) { ++otherDowns; });
    button->setExclusiveTouch(true);
    window->touchDown(1, {150, 120});
    window->touchDown(2, {10, 10});
    EXPECT_EQ(otherDowns, 0);
    window->touchUp(1, {150, 120});
    // The blocked touch is not delivered late; the second finger has to go down again once the
    // first is up.
    window->touchDown(2, {10, 10});
    EXPECT_EQ(otherDowns, 1);
}

TEST_F(ControlTest, ButtonLooksFallBackToNormalState) {
    button->setTitle("Go");
    button->setTitle("Gone", ControlStateSelected);
    button->setTitleColor(Color::white(0.6), ControlStateDisabled);
    EXPECT_EQ(button->titleForState(ControlStateHighlighted), "Go");
    // With no title for the combined state, the one for Selected wins over the normal one.
    EXPECT_EQ(button->titleForState(ControlStateSelected | ControlStateHighlighted), "Gone");
    button->setEnabled(false);
    EXPECT_EQ(button->titleColorForState(button->state()), Color::white(0.6));
    EXPECT_EQ(button->titleColorForState(ControlStateNormal), Color::white());
}

TEST_F(ControlTest, SegmentedControlSelectsOnTouchDownAndReportsOnlyChanges) {
    auto seg = View::create<SegmentedControl>(Rect{0, 200, 300, 30},
                                              std::vector<std::string>{"A", "B", "C"});
    window->addSubview(seg);
    int changes = 0;
    seg->addTarget(this, ControlEventValueChanged, [&](Control&, unsigned) { ++changes; });
    // Three segments share 300 points, so x 150 and 160 both fall in the second, and x 290 in the
    // third.
    window->touchDown(1, {150, 210});
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    window->touchUp(1, {150, 210});
    window->tap({160, 210});
    EXPECT_EQ(changes, 1);
    window->tap({290, 210});
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, 2);
}
