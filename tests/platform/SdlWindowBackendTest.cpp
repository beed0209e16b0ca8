#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/RunLoop.h"
#include "platform/SdlWindowBackend.h"
#include "platform/ViewController.h"

using namespace nembrix;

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
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(backend.handleEvent(up, *window));
    EXPECT_EQ(taps, 1);
    // A press that starts away from the button does not tap it.
    down.button.x = up.button.x = 198;
    down.button.y = up.button.y = 158;
    backend.handleEvent(down, *window);
    backend.handleEvent(up, *window);
    EXPECT_EQ(taps, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(backend.handleEvent(quit, *window));
}

TEST(SdlWindowBackendTest, CtrlArrowTurnsTheDeviceAndTheWindowFollowsTheTurnedTree) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunLoop::reset(RunLoop::ClockKind::Virtual);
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
    key.key.keysym.mod = KMOD_LCTRL;
    // A screen that only stands upright: the device turns, the interface does not.
    EXPECT_TRUE(backend.handleEvent(key, *window));
    EXPECT_EQ(Application::shared().deviceOrientation(), DeviceOrientationLandscapeLeft);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationPortrait);
    key.key.keysym.sym = SDLK_LEFT;
    backend.handleEvent(key, *window);
    backend.handleEvent(key, *window);
    EXPECT_EQ(Application::shared().deviceOrientation(), DeviceOrientationLandscapeRight);

    // The tree takes another shape: the next frame has it.
    window->setFrame({0, 0, 100, 80});
    backend.render(*window);
    EXPECT_EQ(backend.sizeInPoints(), (Size{100, 80}));
}
