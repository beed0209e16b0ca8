// The status bar: drawn above every screen with the time of day in the style asked for, absent
// while hidden, and a tap on it scrolls the frontmost scroll view that asks for it to the top.
#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/core.hpp>

#include "common/Clock.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "test_support/HeadlessWindow.h"

using namespace nembrix;

namespace {

class StatusBarTest : public testing::Test {
  protected:
    void SetUp() override {
        window = makeHeadlessWindow({0, 0, 320, 480});
        fixTimeOfDay(TimeOfDay{10, 8});
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        screen->view()->setBackgroundColor(Color::white(0.5));
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        Application::reset();
        fixTimeOfDay(std::nullopt);
    }

    // A scroll view over the whole screen, scrolled 300 points down its tall content.
    std::shared_ptr<ScrollView> addScrolledList(bool scrollsToTop) {
        auto list = View::create<ScrollView>(screen->view()->bounds());
        list->setContentSize({320, 2000});
        list->setContentOffset({0, 300});
        list->setScrollsToTop(scrollsToTop);
        screen->view()->addSubview(list);
        return list;
    }

    // The window drawn at scale 1: the status bar's rows, as grey levels.
    cv::Mat statusBarRows() {
        BitmapRenderer renderer(window->bounds().size, 1);
        renderer.render(*window);
        cv::Mat rgba = renderer.context().rgbaPixels();
        cv::Mat grey(20, rgba.cols, CV_8U);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < rgba.cols; ++x)
                grey.at<uchar>(y, x) = rgba.at<cv::Vec4b>(y, x)[1];
        return grey;
    }

    std::shared_ptr<Window> window;
    ViewControllerPtr screen;
};

int countBelow(const cv::Mat& grey, int level) {
    return cv::countNonZero(grey < level);
}
int countAbove(const cv::Mat& grey, int level) {
    return cv::countNonZero(grey > level);
}

}  // namespace

TEST_F(StatusBarTest, ATapOnItScrollsTheFrontmostListThatAsksForItToTheTop) {
    const struct Case {
        const char* what;
        bool frontAsks;
        bool frontHidden;
        bool frontScrolls, backScrolls;
    } cases[] = {
        {"the front list asks", true, false, true, false},
        {"only the list behind asks", false, false, false, true},
        {"the asking front list is hidden", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto back = addScrolledList(true);
        auto front = addScrolledList(c.frontAsks);
        front->setHidden(c.frontHidden);
        window->tap({160, 10});
        RunLoop::main().advance(1);
        EXPECT_DOUBLE_EQ(front->contentOffset().y, c.frontScrolls ? 0 : 300);
        EXPECT_DOUBLE_EQ(back->contentOffset().y, c.backScrolls ? 0 : 300);
        back->removeFromSuperview();
        front->removeFromSuperview();
    }
}

TEST_F(StatusBarTest, OnlyATapThatStartsAndEndsOnTheShownBarCounts) {
    auto list = addScrolledList(true);
    // Below the bar the tap belongs to the screen.
    window->tap({160, 30});
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 300);
    // A finger that leaves the bar before lifting.
    window->touchDown(1, {160, 10});
    window->touchMove(1, {160, 60});
    window->touchUp(1, {160, 60});
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 300);
    EXPECT_EQ(window->activeTouchCount(), 0u);
    // Hidden, the bar takes nothing.
    Application::shared().setStatusBarHidden(true, true);
    RunLoop::main().advance(1);
    window->tap({160, 10});
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 300);
    Application::shared().setStatusBarHidden(false, false);
    window->tap({160, 10});
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 0);
}

TEST_F(StatusBarTest, TheBarTakesTouchesFromTheScreenOnlyWhileItShows) {
    auto button = View::create<Button>(Rect{0, 0, 320, 44});
    int presses = 0;
    button->addTarget(this, ControlEventTouchUpInside, [&](Control&, unsigned) { ++presses; });
    screen->view()->addSubview(button);
    window->tap({160, 10});
    EXPECT_EQ(presses, 0);
    window->tap({160, 30});
    EXPECT_EQ(presses, 1);
    Application::shared().setStatusBarHidden(true);
    window->tap({160, 10});
    EXPECT_EQ(presses, 2);
}

TEST_F(StatusBarTest, DrawsTheClocksTimeInTheStyleAskedFor) {
    // The screen below is mid grey (128); at the bar's left end only its band, if any, shows.
    const struct {
        const char* what;
        StatusBarStyle style;
        int band;       // grey level at the bar's end
        bool darkTime;  // written dark (else light)
    } cases[] = {{"default", StatusBarStyle::Default, 217, true},
                 {"light content", StatusBarStyle::LightContent, 128, false},
                 {"black translucent", StatusBarStyle::BlackTranslucent, 64, false},
                 {"black opaque", StatusBarStyle::BlackOpaque, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Application::shared().setStatusBarStyle(c.style, true);
        RunLoop::main().advance(1);
        const cv::Mat drawn = statusBarRows();
        EXPECT_NEAR(drawn.at<uchar>(10, 2), c.band, 2);
        // The time's strokes stand out from the band the other way round.
        if (c.darkTime) {
            EXPECT_GT(countBelow(drawn, c.band - 100), 20);
            EXPECT_EQ(countAbove(drawn, c.band + 3), 0);
        } else {
            EXPECT_GT(countAbove(drawn, std::max(c.band + 100, 200)), 20);
            EXPECT_EQ(countBelow(drawn, c.band - 3), 0);
        }
    }
    // Another time of day draws differently.
    const cv::Mat at1008 = statusBarRows();
    fixTimeOfDay(TimeOfDay{11, 8});
    EXPECT_GT(cv::countNonZero(statusBarRows() != at1008), 0);
}

TEST_F(StatusBarTest, AScreenThatHidesTheBarShowsNoneOfIt) {
    // Hidden as the capture screen does it: at once, and faded, and shown again.
    struct HidingScreen : ViewController {
        void viewWillAppear(bool) override { Application::shared().setStatusBarHidden(true); }
    };
    auto hiding = std::make_shared<HidingScreen>();
    screen->presentViewController(hiding, false);
    hiding->view()->setBackgroundColor(Color::white(0.5));
    cv::Mat drawn = statusBarRows();
    EXPECT_EQ(countBelow(drawn, 120) + countAbove(drawn, 135), 0);

    Application::shared().setStatusBarHidden(false, true);
    RunLoop::main().advance(1);
    EXPECT_GT(countAbove(statusBarRows(), 200), 1000) << "the default band shows";
    Application::shared().setStatusBarHidden(true, true);
    RunLoop::main().advance(1);
    drawn = statusBarRows();
    EXPECT_EQ(countBelow(drawn, 120) + countAbove(drawn, 135), 0);
}

TEST_F(StatusBarTest, SpansTheWindowWhenTheInterfaceTurns) {
    Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeLeft);
    RunLoop::main().advance(1);
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(window->statusBar()->frame().width(), 480);
    EXPECT_EQ(window->statusBar()->frame(), Application::shared().statusBarFrame());
    // Its band spans the turned window and its time is centred on it.
    cv::Mat drawn = statusBarRows();
    ASSERT_EQ(drawn.cols, 480);
    EXPECT_EQ(countBelow(drawn, 200) - countBelow(drawn.colRange(200, 280), 200), 0);
    EXPECT_GT(countBelow(drawn.colRange(200, 280), 60), 20);
}
