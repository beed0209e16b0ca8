#include "platform/SdlWindowBackend.h"

#include <SDL.h>

#include "common/Log.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"

namespace nembrix {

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
    scale_ = scale;
    int w = int(size.width * scale), h = int(size.height * scale);
    window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    if (window_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) {
        ESLog("Cannot open a window: %s", SDL_GetError());
        close();
        return false;
    }
    bitmap_ = std::make_unique<BitmapRenderer>(size, scale);
    return true;
}

bool SdlWindowBackend::resize(Size size) {
    // The interface turned: the desktop window takes the new shape.
    int w = int(size.width * scale_), h = int(size.height * scale_);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture) {
        ESLog("Cannot resize the window: %s", SDL_GetError());
        return false;
    }
    SDL_DestroyTexture(texture_);
    texture_ = texture;
    SDL_SetWindowSize(window_, w, h);
    bitmap_ = std::make_unique<BitmapRenderer>(size, scale_);
    return true;
}

Size SdlWindowBackend::sizeInPoints() const {
    return bitmap_ ? bitmap_->context().size() : Size{};
}

void SdlWindowBackend::render(View& root) {
    if (!texture_)
        return;
    if (root.bounds().size != sizeInPoints() && !resize(root.bounds().size))
        return;
    bitmap_->render(root);
    cairo_surface_t* surface = bitmap_->context().surface();
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is the same native-endian layout as this texture format.
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

bool SdlWindowBackend::handleEvent(const SDL_Event& event, Window& window) {
    constexpr int kMouseFinger = 1;
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT)
                break;
            mouseDown_ = true;
            window.touchDown(kMouseFinger, {event.button.x / scale_, event.button.y / scale_},
                             event.button.clicks);
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_)
                window.touchMove(kMouseFinger, {event.motion.x / scale_, event.motion.y / scale_});
            break;
        case SDL_KEYDOWN:
            // Ctrl with the left or right arrow turns the device a quarter that way.
            if ((event.key.keysym.mod & KMOD_CTRL) &&
                (event.key.keysym.sym == SDLK_LEFT || event.key.keysym.sym == SDLK_RIGHT))
                turnDevice(event.key.keysym.sym == SDLK_LEFT ? -1 : 1);
            else if (keyHandler_ && !event.key.repeat)
                keyHandler_(event.key.keysym.sym);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            window.touchUp(kMouseFinger, {event.button.x / scale_, event.button.y / scale_});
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

void SdlWindowBackend::run(Window& window) {
    RunLoop& loop = RunLoop::main();
    auto frame = loop.scheduleRepeating(1.0 / 60, 1.0 / 120, [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (!handleEvent(event, window)) {
                loop.stop();
                return;
            }
        }
        render(window);
    });
    loop.run();
    frame->invalidate();
}

}  // namespace nembrix
