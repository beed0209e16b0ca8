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

// Where the phone's screen lies in a desktop window: scaled uniformly to fit, centred, with bars
// on the sides that are left over.
struct PhoneFit {
    double scale = 1;  // window units per phone point
    Point offset;      // window units

    // Phone screen of `phonePoints` in a window of `windowSize` units.
    static PhoneFit fitting(Size phonePoints, Size windowSize);
    Point toPhone(Point windowPoint) const {
        return {(windowPoint.x - offset.x) / scale, (windowPoint.y - offset.y) / scale};
    }
};

// Shows a view tree in a desktop window: the tree is drawn by the bitmap renderer at the phone's
// pixel size and scaled to fit the window, which the user may resize. The mouse (left button) is
// one finger; the wheel pinches around the pointer, and a left drag with Ctrl held pinches around
// where it started (the pointer moves one finger, the other mirrors it); Ctrl with the left or
// right arrow key turns the device. When the tree's root changes shape (the interface turned),
// the window turns with it. Runs on the main run loop's real clock.
class SdlWindowBackend : public Renderer {
  public:
    SdlWindowBackend();
    ~SdlWindowBackend() override;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    // False and a log line when no window can be made (no display, say). The window starts at the
    // phone's pixel size, made smaller when the display cannot hold it.
    bool open(const std::string& title, Size sizeInPoints, double scale);
    void render(View& root) override;
    // Hands one window event to `window` as touches; false when the event asks to quit.
    bool handleEvent(const SDL_Event& event, Window& window);
    // Polls events and redraws 60 times a second until the window is closed.
    void run(Window& window);
    // Called with the SDL key code of every key pressed in the window.
    void setKeyHandler(std::function<void(int key)> handler) { keyHandler_ = std::move(handler); }
    // Where the phone screen lies in the window now.
    PhoneFit fit() const;
    // The phone screen's size the window shows now.
    Size sizeInPoints() const { return points_; }

  private:
    void close();
    // Follows the tree's size (the interface turned): a new bitmap and texture, same scale.
    void matchSize(Size points);
    Point phonePoint(int windowX, int windowY) const;
    void pinchWithWheel(Window& window, Point centre, double steps);
    void turnDevice(int quarters);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<BitmapRenderer> bitmap_;
    Size points_;
    double scale_ = 1;
    bool initialised_ = false;
    bool mouseDown_ = false;
    bool pinching_ = false;
    Point pinchStart_;
    std::function<void(int)> keyHandler_;
};

}  // namespace nembrix
