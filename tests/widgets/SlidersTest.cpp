/*
 * Checks the layout, touch handling and reported events of an on/off slider, a slider with
 * labelled stops, a two-picture lamp and a segmented control. Both sliders get plain pictures of
 * known size, from which the expected frames can be worked out by hand. Taps and drags enter
 * through the window, the control turns them into a value or a stop, and a registered handler
 * records what it reports. Where a control animates to its end position, the virtual clock has to
 * be advanced before the final value is checked.
 */
#include <gtest/gtest.h>

#include "platform/BitmapContext.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "widgets/ESButtonSlider.h"
#include "widgets/ESLabeledSlider.h"
#include "widgets/ESSegmentedControl.h"
#include "widgets/ESTwoStateView.h"

using namespace nembrix;

namespace {
// An opaque white picture at scale 1, so its size in points equals its size in pixels. The layout
// depends on picture sizes, not on what they show.
ImagePtr solid(Size s) {
    BitmapContext g(s, 1);
    g.setFillColor(Color::white());
    g.fillRect({0, 0, s.width, s.height});
    return g.makeImage();
}
}  // namespace

class SwitchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
        // Track 100 wide centred in a 120 wide control: track x = 10. Knobs 40 wide.
        slider = View::create<ESButtonSlider>(Rect{0, 0, 120, 40});
        slider->setBackgroundImage(solid({100, 36}));
        slider->setLeftImage(solid({40, 28}));
        slider->setMiddleImage(solid({40, 28}));
        slider->setRightImage(solid({40, 28}));
        slider->setLeftText("ON");
        slider->setRightText("OFF");
        // Insets the knob from the track's corner: with the track at (10, 2), the left knob lands
        // at (13, 6).
        slider->setImageOffset({3, 4});
        // Values are collected from SetUp on, so a test that counts or inspects them has to clear
        // the list first.
        slider->registerItemChangedHandler(
            [this](ESButtonSlider&, float v) { values.push_back(v); });
        window->addSubview(slider);
    }
    // Long enough for the slide to an end to finish; checks of the snapped value come after it.
    void settle() { RunLoop::main().advance(0.25); }
    std::shared_ptr<Window> window;
    std::shared_ptr<ESButtonSlider> slider;
    std::vector<float> values;
};

TEST_F(SwitchTest, LayoutAtBothEnds) {
    slider->activateItem(0, false);
    Rect T = slider->trackView()->frame();
    // The track is centred both ways: x = (120 - 100) / 2 and y = (40 - 36) / 2.
    EXPECT_EQ(T, (Rect{10, 2, 100, 36}));
    EXPECT_EQ(slider->leftKnobView()->frame(), (Rect{13, 6, 40, 28}));
    EXPECT_DOUBLE_EQ(slider->leftKnobView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(slider->rightKnobView()->alpha(), 0);
    EXPECT_DOUBLE_EQ(slider->rightLabel()->alpha(), 1);  // "OFF" shows at the off end
    slider->activateItem(1, false);
    // end = 100 - 3 - 40 = 57
    EXPECT_EQ(slider->rightKnobView()->frame(), (Rect{67, 6, 40, 28}));
    // The labels sit at the two ends of the travel. With the knob at the right, the left label is
    // uncovered and can be read.
    EXPECT_EQ(slider->leftLabel()->frame(), (Rect{13, 6, 40, 28}));
    EXPECT_EQ(slider->rightLabel()->frame(), (Rect{67, 6, 40, 28}));
    EXPECT_DOUBLE_EQ(slider->leftLabel()->alpha(), 1);  // "ON" shows at the on end
    EXPECT_DOUBLE_EQ(slider->middleKnobView()->alpha(), 1);
    // Setting an item from code reports to the handler too, not just touches do.
    EXPECT_FLOAT_EQ(values.back(), 1);
}

// The same point in the middle of the control is tapped each time, so the result depends on the
// current value and not on the side that was hit.
TEST_F(SwitchTest, TapsToggle) {
    slider->activateItem(1, false);
    window->tap({60, 20});
    settle();
    EXPECT_FLOAT_EQ(slider->value(), 0);
    window->tap({60, 20});
    settle();
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // Puts the value exactly on the boundary, which the control's two ends alone would never test.
    slider->activateItemInternal(0.5f);
    window->tap({60, 20});
    settle();
    EXPECT_FLOAT_EQ(slider->value(), 1);  // a tap at exactly 0.5 goes on
}

TEST_F(SwitchTest, DragSnapsAtHalfAndStaysWithinTheEnds) {
    slider->activateItem(0, false);
    // Drops the report from activateItem, so the count and range checks below see only values from
    // the drags.
    values.clear();
    // Travel is 100 - 40 = 60 points: 30 points is exactly half.
    window->drag({30, 20}, {60, 20}, 3);
    EXPECT_GE(values.size(), 3u);  // the handler sees the intermediate values
    settle();
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // The finger leaves the value at about 0.517, just above the boundary, so it returns to 1.
    window->drag({60, 20}, {31, 20}, 3);  // 29 points back: 1 - 29/60 > 0.5
    settle();
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // The finger goes 260 points left, far beyond the 60 points of travel. The value must already
    // be 0 when the drag ends, before any settling.
    window->drag({60, 20}, {-200, 20}, 3);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    // Covers the intermediate values of the three drags, including the one that overshoots.
    for (float v : values) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    settle();
    EXPECT_FLOAT_EQ(slider->value(), 0);
}

class StopSliderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
        // Track 240 wide at x = 10 in a 260 wide control; knob 52 wide.
        slider = View::create<ESLabeledSlider>(Rect{0, 0, 260, 40});
        slider->setBackgroundImage(solid({240, 32}));
        slider->setSliderImage(solid({52, 32}));
        // Four labels share the 240 wide track, 60 points each; the stop positions and the knob
        // travel follow from this.
        slider->setLabels({"5", "10", "15", "20"});
        slider->registerItemChangedHandler([this](ESLabeledSlider&, int i) { stops.push_back(i); });
        window->addSubview(slider);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ESLabeledSlider> slider;
    std::vector<int> stops;
};

TEST_F(StopSliderTest, PositionsAndSnapping) {
    // With n labels a stop's position is its index divided by n - 1, so four labels lie a third
    // apart.
    EXPECT_FLOAT_EQ(slider->itemIdToPos(0), 0);
    EXPECT_FLOAT_EQ(slider->itemIdToPos(1), 1.0f / 3);
    EXPECT_FLOAT_EQ(slider->itemIdToPos(2), 2.0f / 3);
    EXPECT_FLOAT_EQ(slider->itemIdToPos(3), 1);
    // Going back rounds to the nearest stop: 0.5 * 3 = 1.5 goes up to 2, while 0.49 * 3 = 1.47
    // goes down to 1.
    EXPECT_EQ(slider->posToItemId(0.5f), 2);
    EXPECT_EQ(slider->posToItemId(0.49f), 1);
    EXPECT_EQ(slider->posToItemId(1), 3);
    slider->activateItem(2, false);
    EXPECT_FLOAT_EQ(slider->position(), 2.0f / 3);
    EXPECT_EQ(stops.back(), 2);
    // The selected label is set larger and bold, the others small.
    EXPECT_EQ(slider->labelViews()[2]->font(), Font::boldSystemFont(14));
    EXPECT_EQ(slider->labelViews()[0]->font(), Font::systemFont(10));
}

TEST_F(StopSliderTest, KnobIsCentredOnTheFirstAndLastLabels) {
    ASSERT_EQ(slider->labelViews().size(), 4u);
    // The second label starts one label width into the track: 10 + 60 = 70.
    EXPECT_EQ(slider->labelViews()[1]->frame(), (Rect{70, 0, 60, 32}));
    slider->activateItem(0, false);
    Rect k = slider->knobView()->frame();
    EXPECT_DOUBLE_EQ(k.midX(), slider->labelViews()[0]->frame().midX());
    slider->activateItem(3, false);
    k = slider->knobView()->frame();
    EXPECT_DOUBLE_EQ(k.midX(), slider->labelViews()[3]->frame().midX());
    // The 52 wide knob is centred in a 60 wide label, so it starts 4 points in. The last stop is 3
    // * 60 = 180 points further on, at 184.
    EXPECT_DOUBLE_EQ(slider->getStartX(), 4);
    EXPECT_DOUBLE_EQ(slider->getStopX(), 184);
}

TEST_F(StopSliderTest, TapGoesToTheStopUnderTheFingerAndDragSnaps) {
    // 150 points into the track falls in the label spanning 120 to 180, index 2.
    window->tap({10 + 150, 16});  // over the third label
    RunLoop::main().advance(0.2);
    EXPECT_EQ(slider->selectedItem(), 2);
    EXPECT_FLOAT_EQ(slider->position(), 2.0f / 3);
    // Travel is 240 - 60 = 180 points; 70 points left from 2/3 lands just under 0.28 -> stop 1.
    window->drag({160, 16}, {90, 16}, 4);
    RunLoop::main().advance(0.2);
    // 2/3 - 70/180 is about 0.278, and 0.278 * 3 = 0.83 rounds to stop 1.
    EXPECT_EQ(slider->selectedItem(), 1);
    // Far past the right end: the position has to stop at 1 and not run on to a stop that does not
    // exist.
    window->drag({90, 16}, {900, 16}, 2);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(slider->selectedItem(), 3);
    EXPECT_FLOAT_EQ(slider->position(), 1);
}

TEST_F(StopSliderTest, FewLabelsAndDisabling) {
    // Two labels are the smallest set with any travel: the divisor is 1 and the stops are the two
    // ends.
    slider->setLabels({"a", "b"});
    EXPECT_FLOAT_EQ(slider->itemIdToPos(1), 1);
    EXPECT_EQ(slider->posToItemId(1), 1);
    slider->setLabels({"only"});
    for (float p : {0.0f, 0.3f, 0.7f, 1.0f})
        EXPECT_EQ(slider->posToItemId(p), 0);
    window->tap({100, 16});  // one stop: no division by zero
    RunLoop::main().advance(0.2);
    EXPECT_EQ(slider->selectedItem(), 0);
    slider->setEnabled(false);
    EXPECT_DOUBLE_EQ(slider->knobView()->alpha(), 0.2);
    EXPECT_DOUBLE_EQ(slider->labelViews()[0]->alpha(), 0.2);
    // Earlier reports are dropped so that an empty list proves that the disabled slider ignored
    // the tap.
    stops.clear();
    window->tap({100, 16});
    EXPECT_TRUE(stops.empty());
    slider->setEnabled(true);
    EXPECT_DOUBLE_EQ(slider->knobView()->alpha(), 1);
}

// State 0 shows the first picture and state 1 the second; during an animated change both are
// partly visible.
TEST(LampTest, CrossFadesBetweenItsPictures) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto lamp = View::create<ESTwoStateView>(Rect{0, 0, 24, 24});
    lamp->activateState(1, false);
    EXPECT_DOUBLE_EQ(lamp->firstImageView()->alpha(), 0);
    EXPECT_DOUBLE_EQ(lamp->secondImageView()->alpha(), 1);
    lamp->activateState(0, true);
    // Halfway through the fade. Only the presentation value shows this, and the second step of
    // 0.15 s completes it.
    RunLoop::main().advance(0.15);
    double mid = lamp->secondImageView()->presentationAlpha();
    EXPECT_GT(mid, 0.05);
    EXPECT_LT(mid, 0.95);
    RunLoop::main().advance(0.15);
    EXPECT_DOUBLE_EQ(lamp->secondImageView()->presentationAlpha(), 0);
    lamp->activateState(7, false);  // limited to 1
    EXPECT_DOUBLE_EQ(lamp->secondImageView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(lamp->firstImageView()->alpha(), 0);
}

TEST(SegmentedTest, TapOnTheSelectedSegmentIsStillReported) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto window = View::create<Window>(Rect{0, 0, 320, 480});
    auto seg = View::create<ESSegmentedControl>(Rect{0, 0, 200, 30},
                                                std::vector<std::string>{"Touch Up", "Effects"});
    window->addSubview(seg);
    // Selected before the target is added, so this change cannot appear among the recorded events.
    seg->setSelectedSegmentIndex(0);
    std::vector<unsigned> events;
    // The mask has all bits set, so the exact sequence of events can be compared, unwanted ones
    // included.
    seg->addTarget(nullptr, ~0u, [&](Control&, unsigned e) { events.push_back(e); });
    window->touchDown(1, {50, 15});
    // Down, then the early touch-up-inside; no value change for the selected segment.
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchUpInside}));
    // The touch-up-inside has already been sent on touch down, so lifting the finger is reported
    // as outside and an action on touch-up-inside does not run twice.
    window->touchUp(1, {50, 15});
    EXPECT_EQ(events.back(), unsigned(ControlEventTouchUpOutside));
    events.clear();
    // This point is in the second half, on the unselected segment, so the value changes on touch
    // down without waiting for the finger to lift.
    window->touchDown(1, {150, 15});
    EXPECT_NE(std::find(events.begin(), events.end(), unsigned(ControlEventValueChanged)),
              events.end());
    window->touchCancel(1);
    EXPECT_EQ(events.back(), unsigned(ControlEventTouchCancel));
    // Cancelling the touch does not take the selection back.
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
}

TEST_F(SwitchTest, NewPicturesRelayOutAtTheCurrentValueAndTellTheHandler) {
    slider->activateItem(1, false);
    // Emptied so that any value found afterwards must come from setting the new picture.
    values.clear();
    slider->setRightImage(solid({30, 28}));  // a narrower knob moves the "on" end outwards
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), 1);
    // end = 100 - 3 - 30 = 67; the knobs keep the left picture's size.
    EXPECT_EQ(slider->rightKnobView()->frame(), (Rect{77, 6, 40, 28}));
}
