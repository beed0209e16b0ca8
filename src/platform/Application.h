#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "common/ImageOrientation.h"
#include "platform/Cache.h"
#include "platform/StatusBar.h"
#include "platform/Window.h"

namespace nembrix {

// Names of the notifications the application posts.
inline constexpr const char* kApplicationWillResignActiveNotification =
    "ApplicationWillResignActive";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "ApplicationWillEnterForeground";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "ApplicationDidEnterBackground";
inline constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChange";
inline constexpr const char* kStatusBarOrientationDidChangeNotification =
    "StatusBarOrientationDidChange";

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching() { return true; }
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    virtual bool openURL(const std::string&) { return false; }
};

// Where the application stands in its life: in front and taking input, in front but not taking
// input (a desktop window without the focus), or out of sight (a minimised window).
enum class ApplicationState { Active, Inactive, Background };

// How long the interface takes to turn, and the status bar to fade.
inline constexpr double kRotationDuration = 0.3;
inline constexpr double kStatusBarFadeDuration = 0.3;

// The running application: its window, status bar, orientations, URL hand-over and life cycle.
class Application {
  public:
    static Application& shared();
    // Starts over (tests): no window, no delegate, portrait.
    static void reset();

    const std::shared_ptr<Window>& window() const { return window_; }
    // The window shows this application's status bar.
    void setWindow(std::shared_ptr<Window> window);
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
    ApplicationDelegate* delegate() const { return delegate_.get(); }

    bool isStatusBarHidden() const { return statusBarHidden_; }
    // `animated` fades the bar in or out.
    void setStatusBarHidden(bool hidden, bool animated = false);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    // `animated` fades the bar out in the old style and in again in the new one.
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    // How much of the status bar shows at the run loop's time (0 hidden, 1 shown).
    double statusBarAlpha() const;
    // 20 points across the top, or empty when hidden.
    Rect statusBarFrame() const;

    int statusBarOrientation() const { return interfaceOrientation_; }
    // Turns the interface: the shown screens hear `willRotate...`, then, inside the turn's
    // animation, the window takes the new shape (its content turns from the old orientation and
    // resizes, laid out anew) and they hear `willAnimateRotation...`; the change is posted;
    // `didRotate...` follows when the turn is over.
    void setStatusBarOrientation(int interfaceOrientation);
    int deviceOrientation() const { return deviceOrientation_; }
    // Posts the change; the interface follows a portrait or landscape device orientation when
    // the frontmost screen supports it.
    void setDeviceOrientation(int deviceOrientation);
    // After a screen has appeared: the interface takes the device's orientation when the
    // frontmost screen supports it, and otherwise leaves an orientation that screen does not
    // support for one it does (portrait first).
    void attemptRotationToDeviceOrientation();

    // URLs: schemes this system can hand over, and the hand-over itself (which, with no opener
    // installed, only logs).
    void registerURLScheme(const std::string& scheme) { schemes_.insert(scheme); }
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    void setURLOpener(std::function<bool(const std::string&)> opener) {
        opener_ = std::move(opener);
    }
    // A URL that comes back to this application, handed to the delegate.
    bool handleIncomingURL(const std::string& url);

    // Life cycle, driven by the window backend or by tests.
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();
    // Moves to `state` through the life-cycle calls above that lie between (a window minimised
    // while active resigns and then enters the background); the same state again does nothing.
    void changeState(ApplicationState state);
    ApplicationState state() const { return state_; }
    // The application is closing: screens that go now keep what the user has not decided about
    // (the captures of an unfinished photo stay for the next start to offer).
    void beginTermination() { terminating_ = true; }
    bool isTerminating() const { return terminating_; }
    // The system is short of memory: every screen hears it, then it is posted (caches empty
    // themselves).
    void didReceiveMemoryWarning();

  private:
    std::shared_ptr<Window> window_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    bool statusBarHidden_ = false;
    // Drawn by the window; its opacity fades with hiding and showing.
    std::shared_ptr<StatusBar> statusBar_ = View::create<StatusBar>();
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    int interfaceOrientation_ = 1;
    int deviceOrientation_ = DeviceOrientationPortrait;
    std::set<std::string> schemes_;
    std::function<bool(const std::string&)> opener_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool terminating_ = false;
};

}  // namespace nembrix
