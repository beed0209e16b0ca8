#include "platform/SdlWindowBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "imageio/PngCodec.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/WindowPlacement.h"

namespace nembrix {

namespace {

constexpr int kMouseFinger = 1;
constexpr int kPinchFingerA = 2;
constexpr int kPinchFingerB = 3;
// Half the distance between the two fingers of a pinch when it starts, in points.
constexpr double kPinchHalfSpan = 30;
// One wheel notch spreads or closes the fingers by this factor.
constexpr double kWheelPinchFactor = 1.15;
// The longest the loop sleeps in the event wait when nothing at all is due (it wakes earlier for
// every event, timer or work handed over).
constexpr double kLongestWait = 5;

}  // namespace

PhoneFit PhoneFit::fitting(Size phone, Size window) {
    PhoneFit fit;
    if (phone.width <= 0 || phone.height <= 0 || window.width <= 0 || window.height <= 0)
        return fit;
    fit.scale = std::min(window.width / phone.width, window.height / phone.height);
    fit.offset = {(window.width - phone.width * fit.scale) / 2,
                  (window.height - phone.height * fit.scale) / 2};
    return fit;
}

namespace {

// SDL's drivers that draw into memory and show nothing on any screen.
bool isInvisibleVideoDriver(const char* name) {
    return name != nullptr &&
           (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

}  // namespace

SdlWindowBackend::SdlWindowBackend() = default;

SdlWindowBackend::~SdlWindowBackend() {
    close();
}

void SdlWindowBackend::close() {
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
    if (initialised_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    initialised_ = false;
}

bool SdlWindowBackend::open(const std::string& title, Size size, double scale) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ESLog("Cannot open a window: %s", SDL_GetError());
        return false;
    }
    initialised_ = true;
    // When no display server answers, SDL falls back to drawing into memory: a window nobody sees,
    // and an alert in it that nobody can close. Only an explicit SDL_VIDEODRIVER (the tests'
    // dummy driver) may choose such a driver.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        isInvisibleVideoDriver(driver) && !isInvisibleVideoDriver(std::getenv("SDL_VIDEODRIVER"))) {
        ESLog("Cannot open a window: no display server answered (SDL chose \"%s\")", driver);
        close();
        return false;
    }
    scale_ = scale;
    // Sized by the same rule as a turn, so turning there and back gives this size again. The
    // decorations are not known before the window exists.
    DesktopRect display;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        display = {usable.x, usable.y, usable.w, usable.h};
    const DesktopSize fitted = fitWindowSize(int(std::lround(size.width * scale)),
                                             int(std::lround(size.height * scale)), display);
    windowScale_ = scale;
    givenWidth_ = fitted.width, givenHeight_ = fitted.height;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               givenWidth_, givenHeight_, SDL_WINDOW_RESIZABLE);
    // The software renderer would otherwise present through an OpenGL texture, and setting up
    // OpenGL (Mesa's software rasteriser, where there is no GPU) costs the start half a second.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (window_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        ESLog("Cannot open a window: %s", SDL_GetError());
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    matchSize(size);
    if (!texture_) {
        ESLog("Cannot open a window: %s", SDL_GetError());
        close();
        return false;
    }
    return true;
}

bool SdlWindowBackend::setIcon(const std::string& pngPath) {
    if (!window_)
        return false;
    const auto picture = readPngFile(pngPath);
    if (!picture) {
        ESLog("No window icon: %s cannot be read", pngPath.c_str());
        return false;
    }
    // Red, green, blue and alpha bytes in this order, whatever the file held.
    const cv::Mat& pixels = picture->pixels();
    cv::Mat rgba;
    if (pixels.channels() == 1)
        cv::cvtColor(pixels, rgba, cv::COLOR_GRAY2RGBA);
    else if (pixels.channels() == 3)
        cv::cvtColor(pixels, rgba, cv::COLOR_RGB2RGBA);
    else
        rgba = picture->hasAlpha() ? pixels.clone() : picture->CVMat();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        rgba.data, rgba.cols, rgba.rows, 32, int(rgba.step), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        ESLog("No window icon: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
    return true;
}

void SdlWindowBackend::matchSize(Size points) {
    if (texture_ && points == points_)
        return;
    if (texture_)
        SDL_DestroyTexture(texture_);
    // The interface turned: the desktop window turns too, so the phone keeps its size in it.
    const bool turned =
        texture_ && (points.width > points.height) != (points_.width > points_.height);
    if (turned && window_)
        turnWindow(points);
    points_ = points;
    const int w = int(std::lround(points.width * scale_));
    const int h = int(std::lround(points.height * scale_));
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    bitmap_ = std::make_unique<BitmapRenderer>(points, scale_);
}

void SdlWindowBackend::turnWindow(Size points) {
    DesktopRect frame;
    SDL_GetWindowPosition(window_, &frame.x, &frame.y);
    SDL_GetWindowSize(window_, &frame.width, &frame.height);
    DesktopRect display;
    SDL_Rect usable{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (index >= 0 && SDL_GetDisplayUsableBounds(index, &usable) == 0)
        display = {usable.x, usable.y, usable.w, usable.h};
    WindowDecorations borders;
    if (SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) != 0)
        borders = {};
    const DesktopRect turned =
        placeAroundCentre(frame, int(std::lround(points.width * windowScale_)),
                          int(std::lround(points.height * windowScale_)), display, borders);
    givenWidth_ = turned.width, givenHeight_ = turned.height;
    SDL_SetWindowSize(window_, turned.width, turned.height);
    SDL_SetWindowPosition(window_, turned.x, turned.y);
    ESLog("Window turned: %dx%d at %d,%d", turned.width, turned.height, turned.x, turned.y);
}

PhoneFit SdlWindowBackend::fit() const {
    int w = 0, h = 0;
    if (window_)
        SDL_GetWindowSize(window_, &w, &h);
    return PhoneFit::fitting(points_, {double(w), double(h)});
}

Point SdlWindowBackend::phonePoint(int windowX, int windowY) const {
    return fit().toPhone({double(windowX), double(windowY)});
}

void SdlWindowBackend::render(View& root) {
    if (!renderer_)
        return;
    matchSize(root.bounds().size);
    if (!texture_)
        return;
    bitmap_->render(root);
    cairo_surface_t* surface = bitmap_->context().surface();
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is the same native-endian layout as this texture format.
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface));
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const PhoneFit f = PhoneFit::fitting(points_, {double(outW), double(outH)});
    const SDL_Rect target{int(std::lround(f.offset.x)), int(std::lround(f.offset.y)),
                          int(std::lround(points_.width * f.scale)),
                          int(std::lround(points_.height * f.scale))};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void SdlWindowBackend::pinchWithWheel(Window& window, Point centre, double notches) {
    const double factor = std::pow(kWheelPinchFactor, notches);
    constexpr int kSteps = 4;
    window.touchDown(kPinchFingerA, {centre.x - kPinchHalfSpan, centre.y});
    window.touchDown(kPinchFingerB, {centre.x + kPinchHalfSpan, centre.y});
    double half = kPinchHalfSpan;
    for (int i = 1; i <= kSteps; ++i) {
        half = kPinchHalfSpan * std::pow(factor, double(i) / kSteps);
        window.touchMove(kPinchFingerA, {centre.x - half, centre.y});
        window.touchMove(kPinchFingerB, {centre.x + half, centre.y});
    }
    window.touchUp(kPinchFingerA, {centre.x - half, centre.y});
    window.touchUp(kPinchFingerB, {centre.x + half, centre.y});
}

bool SdlWindowBackend::handleEvent(const SDL_Event& event, Window& window) {
    // Whatever the event changes may lie outside what the views count (a stroke painted into a
    // bitmap): the next turn draws a frame. Pointer moves without a button do not count.
    if (event.type != SDL_MOUSEMOTION || mouseDown_)
        scheduler_.requestFrame();
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                return false;
            handleWindowEvent(event);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT || mouseDown_)
                break;
            mouseDown_ = true;
            const Point p = phonePoint(event.button.x, event.button.y);
            pinching_ = (SDL_GetModState() & KMOD_CTRL) != 0;
            if (pinching_) {
                pinchStart_ = p;
                window.touchDown(kPinchFingerA, {p.x + kPinchHalfSpan, p.y});
                window.touchDown(kPinchFingerB, {p.x - kPinchHalfSpan, p.y});
            } else {
                window.touchDown(kMouseFinger, p, event.button.clicks);
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (!mouseDown_)
                break;
            const Point p = phonePoint(event.motion.x, event.motion.y);
            if (pinching_) {
                window.touchMove(kPinchFingerA, {p.x + kPinchHalfSpan, p.y});
                window.touchMove(kPinchFingerB, {2 * pinchStart_.x - p.x - kPinchHalfSpan,
                                                 2 * pinchStart_.y - p.y});
            } else {
                window.touchMove(kMouseFinger, p);
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            const Point p = phonePoint(event.button.x, event.button.y);
            if (pinching_) {
                window.touchUp(kPinchFingerA, {p.x + kPinchHalfSpan, p.y});
                window.touchUp(kPinchFingerB,
                               {2 * pinchStart_.x - p.x - kPinchHalfSpan, 2 * pinchStart_.y - p.y});
                pinching_ = false;
            } else {
                window.touchUp(kMouseFinger, p);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (mouseDown_ || event.wheel.y == 0)
                break;
            // Around the pointer, or the middle of the screen when the pointer is elsewhere.
            Point centre{points_.width / 2, points_.height / 2};
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            if (SDL_GetMouseFocus() == window_)
                centre = phonePoint(x, y);
            pinchWithWheel(window, centre, event.wheel.y);
            break;
        }
        case SDL_KEYDOWN:
            // Ctrl with the left or right arrow turns the device a quarter that way.
            if ((event.key.keysym.mod & KMOD_CTRL) &&
                (event.key.keysym.sym == SDLK_LEFT || event.key.keysym.sym == SDLK_RIGHT))
                turnDevice(event.key.keysym.sym == SDLK_LEFT ? -1 : 1);
            else if (keyHandler_ && !event.key.repeat)
                keyHandler_(event.key.keysym.sym, event.key.keysym.mod);
            break;
        default:
            break;
    }
    return true;
}

void SdlWindowBackend::turnDevice(int quarters) {
    // Portrait, landscape left, upside down, landscape right: a quarter turn apart each.
    static constexpr int kRing[] = {DeviceOrientationPortrait, DeviceOrientationLandscapeLeft,
                                    DeviceOrientationPortraitUpsideDown,
                                    DeviceOrientationLandscapeRight};
    Application& app = Application::shared();
    int at = 0;
    for (int i = 0; i < 4; ++i)
        if (kRing[i] == app.deviceOrientation())
            at = i;
    app.setDeviceOrientation(kRing[(at + quarters + 4) % 4]);
}

void SdlWindowBackend::handleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        // Not "hidden" and "shown": the window is briefly unmapped while it opens, and a
        // minimised one is reported as minimised as well.
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            tellState(ApplicationState::Background);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // Back in sight; a desktop without focus events (no window manager) never says more.
            if (minimised_) {
                minimised_ = false;
                tellState(ApplicationState::Active);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!minimised_)
                tellState(ApplicationState::Inactive);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            minimised_ = false;
            tellState(ApplicationState::Active);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Resized by hand: the phone screen now fills it at this scale, and keeps it.
            if (event.window.data1 != givenWidth_ || event.window.data2 != givenHeight_)
                windowScale_ = fit().scale;
            break;
        default:
            break;  // exposed: the frame already requested covers it
    }
}

void SdlWindowBackend::tellState(ApplicationState state) {
    if (state == state_)
        return;
    state_ = state;
    if (stateHandler_)
        stateHandler_(state);
}

void SdlWindowBackend::refreshClockIfTurned() {
    // The status bar's time is the one thing on screen that changes with nothing else changing;
    // the loop wakes at least every kLongestWait, so the minute shows at most that late.
    const TimeOfDay now = currentTimeOfDay();
    if (now == clockShown_)
        return;
    clockShown_ = now;
    if (const ViewPtr& bar = shown_->statusBar(); bar && !bar->isHidden())
        bar->setNeedsDisplay();
}

void SdlWindowBackend::drawFrameIfDue() {
    RunLoop& loop = RunLoop::main();
    const bool animating = treeShowsAnimation(*shown_);
    if (!scheduler_.shouldDraw(loop.now(), View::displayChangeCount(), animating)) {
        if (drawing_ && scheduler_.waitBeforeNextTurn(loop.now(), View::displayChangeCount(),
                                                      animating) > kLongestWait) {
            drawing_ = false;
            if (reportsFrames_)
                ESLog("Window idle after %llu frames (%llu in all)",
                      static_cast<unsigned long long>(scheduler_.framesDrawn() - framesAtIdle_),
                      static_cast<unsigned long long>(scheduler_.framesDrawn()));
            framesAtIdle_ = scheduler_.framesDrawn();
        }
        return;
    }
    render(*shown_);
    // Counted after drawing: the layout done for this frame is in it.
    scheduler_.drew(loop.now(), View::displayChangeCount(), animating);
    drawing_ = true;
    if (!firstFrameLogged_) {
        firstFrameLogged_ = true;
        ESLog("First frame shown %.3f s after the main loop started", loop.now());
    }
}

double SdlWindowBackend::serve() {
    if (!shown_)
        return kLongestWait;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == wakeEvent_)
            continue;
        if (!handleEvent(event, *shown_)) {
            RunLoop::main().stop();
            return 0;
        }
    }
    refreshClockIfTurned();
    drawFrameIfDue();
    const double wait = scheduler_.waitBeforeNextTurn(
        RunLoop::main().now(), View::displayChangeCount(), treeShowsAnimation(*shown_));
    return std::min(wait, kLongestWait);
}

void SdlWindowBackend::waitFor(double seconds) {
    // Returns at once for an event already queued, a wake-up included.
    SDL_WaitEventTimeout(nullptr, int(std::ceil(std::clamp(seconds, 0.0, kLongestWait) * 1000)));
}

void SdlWindowBackend::wake() {
    if (wakeEvent_ == 0 || wakeEvent_ == uint32_t(-1))
        return;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void SdlWindowBackend::run(Window& window) {
    RunLoop& loop = RunLoop::main();
    if (wakeEvent_ == 0)
        wakeEvent_ = SDL_RegisterEvents(1);
    shown_ = &window;
    scheduler_.requestFrame();
    loop.setSource(this);
    loop.run();
    loop.setSource(nullptr);
    shown_ = nullptr;
}

}  // namespace nembrix
