#include "platform/Application.h"

#include "common/Log.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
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
std::unique_ptr<Application>& slot() {
    static std::unique_ptr<Application> app = std::make_unique<Application>();
    return app;
}
}  // namespace

Application& Application::shared() {
    return *slot();
}
void Application::reset() {
    slot() = std::make_unique<Application>();
}

void Application::setStatusBarHidden(bool hidden, bool) {
    statusBarHidden_ = hidden;
}

Rect Application::statusBarFrame() const {
    if (statusBarHidden_)
        return {};
    double width = window_ ? window_->bounds().width() : Screen::main().size.width;
    return {0, 0, width, 20};
}

namespace {
// The root screen, the top of each navigation stack and every screen presented over them.
std::vector<ViewController*> shownScreens(ViewController* root) {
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

void Application::setStatusBarOrientation(int o) {
    if (o == interfaceOrientation_)
        return;
    int from = interfaceOrientation_;
    constexpr double kRotationDuration = 0.3;
    auto screens = shownScreens(window_ ? window_->rootViewController().get() : nullptr);
    for (auto* c : screens)
        c->willRotateToInterfaceOrientation(o, kRotationDuration);
    interfaceOrientation_ = o;
    for (auto* c : screens)
        c->willAnimateRotationToInterfaceOrientation(o, kRotationDuration);
    for (auto* c : screens)
        c->didRotateFromInterfaceOrientation(from);
    NotificationCenter::defaultCenter().post(kStatusBarOrientationDidChangeNotification, this);
}

void Application::setDeviceOrientation(int o) {
    if (o == deviceOrientation_)
        return;
    deviceOrientation_ = o;
    NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification, this);
}

namespace {
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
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
    if (opener_)
        return opener_(url);
    ESLog("Open URL: %s", url.c_str());
    return true;
}

bool Application::handleIncomingURL(const std::string& url) {
    return delegate_ ? delegate_->openURL(url) : false;
}

void Application::willResignActive() {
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
void Application::didBecomeActive() {
    if (delegate_)
        delegate_->didBecomeActive();
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification, this);
}

}  // namespace nembrix
