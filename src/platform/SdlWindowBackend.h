#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/Clock.h"
#include "platform/Application.h"
#include "platform/FrameScheduler.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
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
// the window turns with it around its centre, kept on the display. Runs on the main run loop's
// real clock as the loop's source: the loop sleeps in the window's event wait, and a frame is
// drawn only when the views changed, an animation runs or input arrived (FrameScheduler).
class SdlWindowBackend : public Renderer, public RunLoopSource {
  public:
    SdlWindowBackend();
    ~SdlWindowBackend() override;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    // False and a log line when no window can be made (no display, say). The window starts at the
    // phone's pixel size, made smaller when the display cannot hold it.
    bool open(const std::string& title, Size sizeInPoints, double scale);
    // Shows the PNG picture at `pngPath` as the open window's icon; false when there is no window
    // or the picture cannot be read.
    bool setIcon(const std::string& pngPath);
    void render(View& root) override;
    // Hands one window event to `window` as touches; false when the event asks to quit.
    bool handleEvent(const SDL_Event& event, Window& window);
    // Serves the window's events and frames on the main run loop until the window is closed.
    void run(Window& window);
    // Called with the SDL key code and modifier state (SDL_Keymod) of every key pressed in the
    // window, except the turning keys.
    using KeyHandler = std::function<void(int key, unsigned modifiers)>;
    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }
    // Told where the window stands: focused (active), shown without the focus (inactive),
    // minimised or hidden (background). Only changes are told.
    void setStateHandler(std::function<void(ApplicationState)> handler) {
        stateHandler_ = std::move(handler);
    }
    // Logs a line each time the window falls idle after drawing, with the frames drawn (a check
    // that nothing is drawn while nothing changes).
    void setReportsFrames(bool reports) { reportsFrames_ = reports; }
    uint64_t framesDrawn() const { return scheduler_.framesDrawn(); }

    // RunLoopSource: events, then a frame when one is due.
    double serve() override;
    void waitFor(double seconds) override;
    void wake() override;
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
    // Turns the desktop window a quarter for a phone screen of `points`: same centre, inside the
    // display, at the scale the person chose (shrunk only while the display is too small).
    void turnWindow(Size points);
    void handleWindowEvent(const SDL_Event& event);
    void tellState(ApplicationState state);
    void drawFrameIfDue();
    void refreshClockIfTurned();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<BitmapRenderer> bitmap_;
    Size points_;
    double scale_ = 1;
    // Window units per point the person wants: the phone's scale at first, then whatever a
    // resize by hand gave. Turning keeps it, so turning back restores the size.
    double windowScale_ = 1;
    // The size the window was last given here, to tell a resize by hand from our own.
    int givenWidth_ = 0, givenHeight_ = 0;
    bool initialised_ = false;
    bool mouseDown_ = false;
    bool pinching_ = false;
    Point pinchStart_;
    KeyHandler keyHandler_;
    std::function<void(ApplicationState)> stateHandler_;
    ApplicationState state_ = ApplicationState::Active;
    bool minimised_ = false;
    // The tree run() shows, for serve().
    Window* shown_ = nullptr;
    TimeOfDay clockShown_;  // the time of day the status bar was last asked to show
    FrameScheduler scheduler_;
    bool reportsFrames_ = false;
    bool drawing_ = false;  // frames drawn since the window was last idle
    uint64_t framesAtIdle_ = 0;
    bool firstFrameLogged_ = false;
    uint32_t wakeEvent_ = 0;
};

}  // namespace nembrix
