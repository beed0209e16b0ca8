#pragma once

#include <memory>

#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace nembrix {

// What a headless screen test starts from: a fresh main loop on the virtual clock, a fresh
// application, and a window of `frame` (the phone's screen unless given) that is its window.
inline std::shared_ptr<Window> makeHeadlessWindow(const Rect& frame = Screen::main().bounds()) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    auto window = View::create<Window>(frame);
    Application::shared().setWindow(window);
    return window;
}

}  // namespace nembrix
