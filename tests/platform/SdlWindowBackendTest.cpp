/*
 * Checks how a desktop window stands in for a phone: the fitting of the phone's area into a window
 * of another size, and the turning of SDL events into touches, device turns and quitting. The
 * backend is opened on SDL's dummy driver and the tests hand it events they have built themselves,
 * so no display or real input takes part. An event goes through handleEvent() to the given Window
 * and on to its views, where a recorder or a button shows the effect. The driver has to be chosen
 * before open() is called.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/RunLoop.h"
#include "platform/SdlWindowBackend.h"
#include "platform/ViewController.h"

using namespace nembrix;

// The scale is the smaller of the two side ratios, and what remains is split evenly between both
// sides. For 1000 x 568 the ratios are 3.125 and 1, so the scale is 1 and the left bar (1000 -
// 320) / 2 = 340 wide; the window's centre then maps back to 500 - 340 = 160.
TEST(PhoneFitTest, ScalesUniformlyAndCentres) {
    const struct {
        Size window;
        double scale;
        Point offset;
    } cases[] = {
        {{640, 1136}, 2, {0, 0}},                                // the phone's own pixel size
        {{320, 568}, 1, {0, 0}},    {{1000, 568}, 1, {340, 0}},  // wide window: bars left and right
        {{320, 1000}, 1, {0, 216}},  // tall window: bars above and below
        {{160, 284}, 0.5, {0, 0}},
    };
    for (const auto& c : cases) {
        const PhoneFit fit = PhoneFit::fitting({320, 568}, c.window);
        EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.window.width << "x" << c.window.height;
        EXPECT_DOUBLE_EQ(fit.offset.x, c.offset.x);
        EXPECT_DOUBLE_EQ(fit.offset.y, c.offset.y);
        // The window's centre is the phone's centre.
        const Point centre = fit.toPhone({c.window.width / 2, c.window.height / 2});
        EXPECT_DOUBLE_EQ(centre.x, 160);
        EXPECT_DOUBLE_EQ(centre.y, 284);
    }
}

namespace {
// Remembers the greatest number of fingers down at once and the spread of the last two.
class FingerRecorder : public View {
  public:
    using View::View;
    size_t mostFingers = 0;
    // Distance between the two fingers when first and last seen together; -1 means that no pair
    // has been seen yet.
    double firstSpread = -1, lastSpread = -1;
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        record(event);
        (void)touches;
    }
    void touchesMoved(const TouchSet&, const Event& event) override { record(event); }

    void reset() {
        mostFingers = 0;
        firstSpread = lastSpread = -1;
    }

  private:
    // Works from all touches of the event, since the set handed to a callback may hold just those
    // that changed. Lifted and cancelled fingers are left out, and the spread changes only while
    // exactly two are down, so the last value survives the end of the gesture.
    void record(const Event& event) {
        std::vector<Point> down;
        for (const auto& t : event.allTouches)
            if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled)
                down.push_back(t->locationInWindow);
        mostFingers = std::max(mostFingers, down.size());
        if (down.size() == 2) {
            const double spread = std::hypot(down[0].x - down[1].x, down[0].y - down[1].y);
            if (firstSpread < 0)
                firstSpread = spread;
            lastSpread = spread;
        }
    }
};
}  // namespace

// The wheel and a Ctrl-drag both put two fingers down and move them apart (or together).
TEST(SdlWindowBackendTest, WheelAndControlDragPinch) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto window = View::create<Window>(Rect{0, 0, 200, 160});
    auto recorder = View::create<FingerRecorder>(Rect{0, 0, 200, 160});
    recorder->setMultipleTouchEnabled(true);
    window->addSubview(recorder);
    SdlWindowBackend backend;
    ASSERT_TRUE(backend.open("test", {200, 160}, 1));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    // The complete pinch must happen inside this call: the clock is not advanced before the
    // results are read.
    backend.handleEvent(wheel, *window);
    EXPECT_EQ(recorder->mostFingers, 2u);
    EXPECT_GT(recorder->lastSpread, recorder->firstSpread * 1.2);

    // Otherwise the wheel's finger count and first spread would pass for those of the Ctrl-drag.
    recorder->reset();
    // The mouse events built below carry no modifier keys, so Ctrl is set in SDL's global keyboard
    // state.
    SDL_SetModState(KMOD_LCTRL);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 80;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 80;  // towards the start: the fingers close
    move.motion.y = 80;
    // Copies the press to keep the same button; the release differs in type and place.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.x = 80;
    backend.handleEvent(down, *window);
    backend.handleEvent(move, *window);
    backend.handleEvent(up, *window);
    // The modifier state belongs to the whole process and would turn mouse presses in later tests
    // into pinches.
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(recorder->mostFingers, 2u);
    EXPECT_LT(recorder->lastSpread, recorder->firstSpread);
}

// Runs without a display on SDL's dummy video driver.
TEST(SdlWindowBackendTest, MouseActsAsOneFingerAndQuitEnds) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto window = View::create<Window>(Rect{0, 0, 100, 80});
    auto button = View::create<Button>(Rect{10, 10, 50, 30});
    window->addSubview(button);
    int taps = 0;
    button->addTarget(nullptr, ControlEventTouchUpInside, [&](Control&, unsigned) { ++taps; });

    SdlWindowBackend backend;
    // Two pixels to a point, so mouse positions have to be halved before they reach the views.
    ASSERT_TRUE(backend.open("test", {100, 80}, 2));
    backend.render(*window);

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.clicks = 1;
    down.button.x = 40;  // pixels: (20, 15) in points
    down.button.y = 30;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    EXPECT_TRUE(backend.handleEvent(down, *window));
    // Checked between press and release: the button must react while the finger is still down.
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(backend.handleEvent(up, *window));
    EXPECT_EQ(taps, 1);
    // A press that starts away from the button does not tap it.
    down.button.x = up.button.x = 198;
    // Pixel (198, 158) is point (99, 79), still inside the 100 x 80 window but outside the button,
    // which ends at (60, 40).
    down.button.y = up.button.y = 158;
    backend.handleEvent(down, *window);
    backend.handleEvent(up, *window);
    EXPECT_EQ(taps, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // False tells the caller to stop; the handled mouse events above returned true.
    EXPECT_FALSE(backend.handleEvent(quit, *window));
}

TEST(SdlWindowBackendTest, CtrlArrowTurnsTheDeviceAndTheWindowFollowsTheTurnedTree) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    // The orientation is kept in the shared Application, so the test has to start from a fresh
    // one.
    Application::reset();
    auto window = View::create<Window>(Rect{0, 0, 80, 100});
    Application::shared().setWindow(window);
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    SdlWindowBackend backend;
    ASSERT_TRUE(backend.open("test", {80, 100}, 2));

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RIGHT;
    // For keys the modifier travels in the event itself, so SDL's global state is left alone.
    key.key.keysym.mod = KMOD_LCTRL;
    // A screen that only stands upright: the device turns, the interface does not.
    EXPECT_TRUE(backend.handleEvent(key, *window));
    EXPECT_EQ(Application::shared().deviceOrientation(), DeviceOrientationLandscapeLeft);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationPortrait);
    key.key.keysym.sym = SDLK_LEFT;
    backend.handleEvent(key, *window);
    // The first press undoes the turn to the right, the second turns the device on to the other
    // side.
    backend.handleEvent(key, *window);
    EXPECT_EQ(Application::shared().deviceOrientation(), DeviceOrientationLandscapeRight);

    // The tree takes another shape: the next frame has it.
    window->setFrame({0, 0, 100, 80});
    // The window takes its new size while drawing, so sizeInPoints() is read after this.
    backend.render(*window);
    EXPECT_EQ(backend.sizeInPoints(), (Size{100, 80}));
}
