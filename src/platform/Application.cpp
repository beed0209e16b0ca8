/*
 * Keeps the application-wide state: the window, the status bar, the device and interface
 * orientations and the active or background state. A device turn is recorded and announced first,
 * and turns the interface only if the front screen agrees; the turn itself then runs through
 * setStatusBarOrientation. Changes of state go to the delegate and then out as notifications. The
 * main screen's description is also built here, once.
 */
#include "platform/Application.h"

#include "common/Log.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"

namespace nembrix {

Screen& Screen::main() {
    static Screen screen = [] {
        const ScreenDescription description = ScreenDescription::current();
        Screen s;
        s.size = {description.widthPoints, description.heightPoints};
        s.scale = description.scale;
        return s;
    }();
    return screen;
}

namespace {
// Never destroyed, like the main loop: the window and its screens stay in place at the end of
// the process rather than going during static teardown.
std::unique_ptr<Application>& slot() {
    static auto* app = new std::unique_ptr<Application>(std::make_unique<Application>());
    return *app;
}
}  // namespace

Application& Application::shared() {
    return *slot();
}
// The new object is built before the old one is destroyed, and references taken earlier from
// shared() no longer refer to a living object afterwards.
void Application::reset() {
    slot() = std::make_unique<Application>();
}

void Application::setWindow(std::shared_ptr<Window> window) {
    window_ = std::move(window);
    // The bar belongs to the application, so a replaced window gets the same bar with its present
    // style and opacity.
    if (window_)
        window_->setStatusBar(statusBar_);
}

void Application::setStatusBarHidden(bool hidden, bool animated) {
    statusBarHidden_ = hidden;
    animate(animated ? kStatusBarFadeDuration : 0, [&] { statusBar_->setAlpha(hidden ? 0 : 1); });
}

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
    if (style == statusBarStyle_)
        return;
    statusBarStyle_ = style;
    auto bar = statusBar_;
    // A hidden bar has nothing to fade, so the style is simply set.
    if (!animated || statusBarHidden_)
        return bar->setStyle(style);
    // Out in the old look and in with the new one: the bar dips to nothing halfway.
    animate(
        kStatusBarFadeDuration / 2, [&] { bar->setAlpha(0); },
        [bar, this](bool) {
            // Both members are read when the first half ends, not when it starts: of two quick
            // style changes the later one wins, and a bar hidden meanwhile is not brought back.
            bar->setStyle(statusBarStyle_);
            if (!statusBarHidden_)
                animate(kStatusBarFadeDuration / 2, [&] { bar->setAlpha(1); });
        });
}

double Application::statusBarAlpha() const {
    return statusBar_->presentationAlpha();
}

Rect Application::statusBarFrame() const {
    // An empty rectangle tells callers that a hidden bar takes up no room.
    if (statusBarHidden_)
        return {};
    double width = window_ ? window_->bounds().width() : Screen::main().size.width;
    return {0, 0, width, kStatusBarHeight};
}

namespace {
// The root screen, the top of each navigation stack and every screen presented over them.
std::vector<ViewController*> shownScreens(ViewController* root) {
    // The order runs from back to front, with a navigation stack's top screen after its container,
    // so callers take back() as the front screen.
    std::vector<ViewController*> out;
    for (ViewController* c = root; c; c = c->presentedViewController().get()) {
        out.push_back(c);
        if (auto* nav = dynamic_cast<NavigationController*>(c))
            if (nav->topViewController())
                out.push_back(nav->topViewController());
    }
    return out;
}
}  // namespace

namespace {
// Every screen in the window: shown ones and those waiting in navigation stacks.
void collectScreens(ViewController* c, std::vector<ViewController*>& out) {
    // Children of a navigation stack are listed without descending into them; only the chain of
    // presented screens is followed.
    for (; c; c = c->presentedViewController().get()) {
        out.push_back(c);
        if (auto* nav = dynamic_cast<NavigationController*>(c))
            for (auto& child : nav->viewControllers())
                out.push_back(child.get());
    }
}
}  // namespace

void Application::didReceiveMemoryWarning() {
    std::vector<ViewController*> screens;
    collectScreens(window_ ? window_->rootViewController().get() : nullptr, screens);
    for (auto* c : screens)
        c->didReceiveMemoryWarning();
    NotificationCenter::defaultCenter().post(kApplicationDidReceiveMemoryWarningNotification, this);
}

void Application::setStatusBarOrientation(int o) {
    if (o == interfaceOrientation_)
        return;
    int from = interfaceOrientation_;
    auto screens = shownScreens(window_ ? window_->rootViewController().get() : nullptr);
    // These calls come before the new value is stored, so a screen can still see which orientation
    // it is leaving.
    for (auto* c : screens)
        c->willRotateToInterfaceOrientation(o, kRotationDuration);
    interfaceOrientation_ = o;
    if (window_)
        window_->prepareTurn(from, o);
    // The window's turn, the screens' own changes and the final layout share one transaction, so
    // they move together. Without the layout call here, a pending layout would run later, outside
    // the animation.
    animate(kRotationDuration, [&] {
        if (window_)
            window_->finishTurn();
        for (auto* c : screens)
            c->willAnimateRotationToInterfaceOrientation(o, kRotationDuration);
        if (window_)
            window_->layoutIfNeeded();
    });
    // Posted as soon as the animation is set up, not when it is over; the screens hear of the end
    // separately below.
    NotificationCenter::defaultCenter().post(kStatusBarOrientationDidChangeNotification, this);
    // The screens shown at the start hear the end, as long as they are still there.
    std::vector<std::weak_ptr<ViewController>> turned;
    for (auto* c : screens)
        turned.push_back(c->weak_from_this());
    RunLoop::main().performAfterDelay(kRotationDuration, [turned, from] {
        for (auto& weak : turned)
            if (auto c = weak.lock())
                c->didRotateFromInterfaceOrientation(from);
    });
}

void Application::setDeviceOrientation(int o) {
    if (o == deviceOrientation_)
        return;
    deviceOrientation_ = o;
    NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification, this);
    // Portrait, upside down and the two landscapes carry the interface orientation's numbers.
    if (o < DeviceOrientationPortrait || o > DeviceOrientationLandscapeRight || !window_)
        return;
    auto screens = shownScreens(window_->rootViewController().get());
    if (screens.empty())
        return;
    ViewController* front = screens.back();
    // Supported orientations are a mask with bit o for code o. A mask of 26 has bits 1, 3 and 4,
    // so code 3 (bit value 8) is accepted and code 2 (bit value 4) is not.
    if (front->shouldAutorotate() && (front->supportedInterfaceOrientations() & (1u << o)))
        setStatusBarOrientation(o);
}

void Application::attemptRotationToDeviceOrientation() {
    if (!window_)
        return;
    auto screens = shownScreens(window_->rootViewController().get());
    if (screens.empty())
        return;
    ViewController* front = screens.back();
    const unsigned supported = front->supportedInterfaceOrientations();
    const int device = deviceOrientation_;
    const bool deviceTurnsInterface =
        device >= DeviceOrientationPortrait && device <= DeviceOrientationLandscapeRight;
    // The device's orientation is the first choice, but only for a front screen that agrees to
    // turn and supports it.
    if (deviceTurnsInterface && front->shouldAutorotate() && (supported & (1u << device))) {
        setStatusBarOrientation(device);
        return;
    }
    // From here on shouldAutorotate no longer matters: the interface stays if the front screen
    // supports its orientation, and is moved otherwise.
    if (supported & (1u << interfaceOrientation_))
        return;
    // The order is the preference: a portrait interface under a screen that supports only the two
    // landscapes goes to LandscapeRight. If none is supported, nothing changes.
    for (const int o :
         {InterfaceOrientationPortrait, InterfaceOrientationLandscapeRight,
          InterfaceOrientationLandscapeLeft, InterfaceOrientationPortraitUpsideDown}) {
        if (supported & (1u << o)) {
            setStatusBarOrientation(o);
            return;
        }
    }
}

namespace {
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    // Text without a colon gives an empty scheme, so a bare "example" is not taken for a web
    // address.
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
}  // namespace

bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    return scheme == "http" || scheme == "https" || schemes_.count(scheme) > 0;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url))
        return false;
    // The opener's result is passed on as it is. With no opener set, the address is only logged
    // and the call reports success.
    if (opener_)
        return opener_(url);
    ESLog("Open URL: %s", url.c_str());
    return true;
}

bool Application::handleIncomingURL(const std::string& url) {
    // Without a delegate an incoming address counts as not handled.
    return delegate_ ? delegate_->openURL(url) : false;
}

void Application::willResignActive() {
    // The delegate hears of the change before the observers do, here and in the three methods like
    // it.
    if (delegate_)
        delegate_->willResignActive();
    NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification, this);
}
void Application::didEnterBackground() {
    if (delegate_)
        delegate_->didEnterBackground();
    NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification, this);
}
void Application::willEnterForeground() {
    if (delegate_)
        delegate_->willEnterForeground();
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification, this);
}
void Application::changeState(ApplicationState to) {
    const ApplicationState from = state_;
    if (from == to)
        return;
    // Set first: a handler that asks for the state hears where the application is going.
    state_ = to;
    // The steps run in the order of leaving and then entering. Active to Background calls
    // willResignActive, then didEnterBackground; Background to Active calls willEnterForeground,
    // then didBecomeActive.
    if (from == ApplicationState::Active)
        willResignActive();
    if (to == ApplicationState::Background)
        didEnterBackground();
    if (from == ApplicationState::Background)
        willEnterForeground();
    if (to == ApplicationState::Active)
        didBecomeActive();
}

void Application::didBecomeActive() {
    if (delegate_)
        delegate_->didBecomeActive();
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification, this);
}

}  // namespace nembrix
