#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Renderer.h"
#include "platform/Window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace nembrix {

// Shows a view tree in a desktop window: the tree is drawn by the bitmap renderer and copied to
// the window; the mouse (left button) acts as one finger, Ctrl with an arrow key turns the
// device. When the tree's root changes shape (the interface turned), the window follows. Runs on
// the main run loop's real clock.
class SdlWindowBackend : public Renderer {
  public:
    SdlWindowBackend();
    ~SdlWindowBackend() override;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    // False and a log line when no window can be made (no display, say).
    bool open(const std::string& title, Size sizeInPoints, double scale);
    void render(View& root) override;
    // Hands one window event to `window` as touches; false when the event asks to quit.
    bool handleEvent(const SDL_Event& event, Window& window);
    // Polls events and redraws 60 times a second until the window is closed.
    void run(Window& window);
    // Called with the SDL key code of every key pressed in the window.
    void setKeyHandler(std::function<void(int key)> handler) { keyHandler_ = std::move(handler); }

    Size sizeInPoints() const;

  private:
    void close();
    bool resize(Size sizeInPoints);
    void turnDevice(int quarters);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<BitmapRenderer> bitmap_;
    double scale_ = 1;
    bool initialised_ = false;
    bool mouseDown_ = false;
    std::function<void(int)> keyHandler_;
};

}  // namespace nembrix
