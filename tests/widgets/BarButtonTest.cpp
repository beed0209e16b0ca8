/*
 * Checks the themed bar buttons: a factory call builds a container view with the button inside it,
 * and buttonFromView digs the button out again so that its class name, frame, title, pictures and
 * colours can be compared. The button class number, the bar metrics and the screen idiom together
 * select the form. The theme lives in shared appearance state and the idiom in the shared main
 * screen, so the fixture sets both before a button is made. Later cases look at the bar pictures
 * themselves and at rendered pixels.
 */
#include <gtest/gtest.h>

#include "common/Log.h"
#include "platform/Appearance.h"
#include "platform/Image.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESTheme.h"

using namespace nembrix;

// The idiom and the theme outlive a test, so SetUp puts both in place again instead of relying on
// what the previous test left behind.
class BarButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Screen::main().idiom = InterfaceIdiom::Phone;
        applyBarButtonTheme();
    }
    // One test switches the idiom to Pad; putting Phone back here keeps that from leaking into
    // tests outside this fixture.
    void TearDown() override { Screen::main().idiom = InterfaceIdiom::Phone; }
};

TEST_F(BarButtonTest, InvalidClassLogsAndGivesNothing) {
    ScopedLogCapture log;
    // Class numbers run from 0 to 3, so 4 is the first one out of range. The factory has to answer
    // with null and a log line.
    EXPECT_EQ(ESBarButton::buttonWithText("Save", 60, nullptr, nullptr, 4, BarMetrics::Default),
              nullptr);
    EXPECT_TRUE(log.contains("Error - invalid ESBarButton class"));
}

TEST_F(BarButtonTest, DefaultFormContainerAndThemedButton) {
    int taps = 0;
    // After the width of 70 come the two heights (36 default, 28 landscape) and then the two
    // vertical offsets (2 default, 1 landscape). Default metrics pick 36 and 2, the landscape form
    // 28 and 1.
    auto container = ESBarButton::buttonWithIcon(
        nullptr, "Save", 70, 36, 28, 2, 1, this, [&](Control&) { ++taps; }, 2, BarMetrics::Default);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->frame(), (Rect{0, 0, 70, 36}));
    auto button = ESBarButton::buttonFromView(*container);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->className(), "ESBarButtonBlueDefault");
    // The offset moves the button inside its container and leaves the container's own size alone:
    // it spans y 2 to 38 in a container 36 high.
    EXPECT_EQ(button->frame(), (Rect{0, 2, 70, 36}));
    EXPECT_EQ(button->currentTitle(), "Save");
    EXPECT_EQ(button->titleLabel()->font(), Font::boldSystemFont(13));
    EXPECT_NE(button->backgroundImageForState(ControlStateNormal), nullptr);
    // This compares image pointers, so the highlighted state needs a picture object of its own,
    // not merely a non-null one.
    EXPECT_NE(button->backgroundImageForState(ControlStateHighlighted),
              button->backgroundImageForState(ControlStateNormal));
    EXPECT_EQ(button->backgroundImageForState(ControlStateNormal)->capInsets(),
              (EdgeInsets{0, 20, 0, 20}));
    button->setEnabled(false);
    // The colour is looked up through the button's current state, so this also fails if setEnabled
    // does not change what state() reports.
    EXPECT_EQ(button->titleColorForState(button->state()), Color::white(0.6));
    // The button must be enabled again before the tap below, which has to reach the handler
    // exactly once.
    button->setEnabled(true);
    auto window = View::create<Window>(Rect{0, 0, 320, 100});
    window->addSubview(container);
    // The container sits at the window's origin, so x 35 is the middle of the 70 wide button and y
    // 20 lies within its 2 to 38 span.
    window->tap({35, 20});
    EXPECT_EQ(taps, 1);
}

TEST_F(BarButtonTest, LandscapeMetricsOnAPhoneUseTheLandscapeForm) {
    auto container = ESBarButton::buttonWithText("Done", 60, 36, 28, 2, 1, nullptr, nullptr, 3,
                                                 BarMetrics::LandscapePhone);
    auto button = ESBarButton::buttonFromView(*container);
    // Class 3 gives the yellow kind; the metrics and the phone idiom add the landscape part of the
    // name.
    EXPECT_EQ(button->className(), "ESBarButtonYellowLandscapeIPhone");
    EXPECT_EQ(button->frame(), (Rect{0, 1, 60, 28}));
    // The container takes the landscape height as well, so it does not keep the 36 passed for the
    // default form.
    EXPECT_EQ(container->frame().height(), 28);
    for (unsigned s : {ControlStateNormal, ControlStateHighlighted, ControlStateSelected})
        EXPECT_EQ(button->titleColorForState(s), Color::black());
    // Disabled, the black title fades with the button.
    EXPECT_EQ(button->titleColorForState(ControlStateDisabled),
              Color::black().withAlpha(ESBarButton::kDisabledBackgroundOpacity));
}

TEST_F(BarButtonTest, TabletKeepsTheDefaultFormWithLandscapeMetrics) {
    // The idiom changes after SetUp has applied the theme, so the form has to follow the idiom in
    // force when the button is made.
    Screen::main().idiom = InterfaceIdiom::Pad;
    auto container =
        ESBarButton::buttonWithText("Edit", 60, nullptr, nullptr, 0, BarMetrics::LandscapePhone);
    auto button = ESBarButton::buttonFromView(*container);
    EXPECT_EQ(button->className(), "ESBarButtonRegularDefault");
    EXPECT_EQ(button->frame().height(), 36);
}

TEST_F(BarButtonTest, ShortFormsUseStandardHeights) {
    auto icon = Image::named("ledRed");
    ASSERT_TRUE(icon);
    auto container =
        ESBarButton::toolbarButtonWithIcon(icon, 44, nullptr, nullptr, 1, BarMetrics::Default);
    auto button = ESBarButton::buttonFromView(*container);
    EXPECT_EQ(button->className(), "ESBarButtonRedDefault");
    // The short forms take no heights or offsets: the standard height is 36, or 28 in landscape,
    // and here the button starts at y 0.
    EXPECT_EQ(button->frame(), (Rect{0, 0, 44, 36}));
    EXPECT_EQ(button->currentImage(), icon);
    auto land =
        ESBarButton::buttonWithIcon(icon, 44, nullptr, nullptr, 0, BarMetrics::LandscapePhone);
    EXPECT_EQ(ESBarButton::buttonFromView(*land)->frame().height(), 28);
}

TEST_F(BarButtonTest, ThemeGivesBarsAndSegmentsTheirPicturesPerMetrics) {
    ScopedLogCapture log;
    // SetUp has already filled in the bar button theme. Clearing it first means that the looks
    // checked below come from applyTheme alone.
    Appearance::shared().clear();
    applyTheme();
    EXPECT_FALSE(log.contains("not found"));
    const BarLooks& bars = Appearance::shared().barLooks();
    // Index 0 holds the pictures for default metrics, index 1 those for landscape.
    for (int m : {0, 1}) {
        ASSERT_TRUE(bars.navigationBarBackground[m]);
        ASSERT_TRUE(bars.segmentedBackground[m]);
        EXPECT_EQ(bars.segmentedBackground[m]->capInsets(), (EdgeInsets{0, 15, 0, 15}));
        EXPECT_EQ(bars.barButtonItemBackground[m]->capInsets(), (EdgeInsets{0, 20, 0, 20}));
        // Backgrounds stretch between their caps, but a divider has to keep its drawn width.
        EXPECT_FALSE(bars.segmentedDivider[m]->isStretchable());
    }
    // The landscape bars are lower.
    EXPECT_LT(bars.navigationBarBackground[1]->size().height,
              bars.navigationBarBackground[0]->size().height);
    // Landscape bar button kinds raise their titles by a point.
    auto container =
        ESBarButton::buttonWithText("Edit", 60, nullptr, nullptr, 0, BarMetrics::LandscapePhone);
    auto button = ESBarButton::buttonFromView(*container);
    // Title frames are compared below, so layout is forced on both buttons first.
    button->layoutIfNeeded();
    // Default metrics with a height of 28 and no offset give a button of the same 60 by 28 size as
    // the landscape one. Only the kind differs, so the one point between the titles comes from the
    // kind.
    auto plain = ESBarButton::buttonFromView(*ESBarButton::buttonWithText(
        "Edit", 60, 28, 28, 0, 0, nullptr, nullptr, 0, BarMetrics::Default));
    plain->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(button->titleLabel()->frame().y(), plain->titleLabel()->frame().y() - 1);
}

// Disabled bar buttons of every class look different from enabled ones: the same picture with
// the same title colour (the yellow button's black) would read as tappable.
TEST_F(BarButtonTest, DisabledButtonsLookDisabledInEveryClass) {
    for (int buttonClass = 0; buttonClass < 4; ++buttonClass) {
        // Adds the class number to a failure message, which would otherwise not tell which pass of
        // the loop failed.
        SCOPED_TRACE(buttonClass);
        auto container = ESBarButton::buttonWithText("Save", 70, nullptr, nullptr, buttonClass,
                                                     BarMetrics::Default);
        ASSERT_TRUE(container);
        auto button = ESBarButton::buttonFromView(*container);
        // Draws the container as it is at the moment of the call, at one pixel per point, so the
        // same lambda serves before and after disabling.
        const auto render = [&] {
            BitmapRenderer renderer({70, 36}, 1);
            renderer.render(*container);
            return surfaceToRgba(renderer.context().surface());
        };
        const cv::Mat enabled = render();
        button->setEnabled(false);
        const cv::Mat disabled = render();
        EXPECT_NE(button->titleColorForState(ControlStateDisabled),
                  button->titleColorForState(ControlStateNormal));
        // Away from the title, the background alone.
        const cv::Rect edge(4, 4, 8, 28);
        const cv::Scalar on = cv::mean(enabled(edge)), off = cv::mean(disabled(edge));
        // Channel 3 is alpha. If the enabled edge averages 255, the disabled one has to stay below
        // 153.
        EXPECT_LT(off[3], on[3] * 0.6) << "the background fades";
    }
}
