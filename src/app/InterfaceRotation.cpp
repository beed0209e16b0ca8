/*
 * Keeps the status-bar orientation and the window's shape in step with the device. Each
 * orientation notification leads to follow(), which asks the front screen for permission before it
 * changes anything. The object's address is the observer key, so registration lasts exactly as
 * long as the object.
 */
#include "app/InterfaceRotation.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

namespace nembrix {

namespace {

// The screen in front: the last one presented from the window's root.
ViewController* frontScreen() {
    const auto& window = Application::shared().window();
    ViewController* screen = window ? window->rootViewController().get() : nullptr;
    // Follows the chain of presentations: if the root presents A and A presents B, the result is
    // B. Without a window or a root it is null.
    while (screen && screen->presentedViewController()) {
        screen = screen->presentedViewController().get();
    }
    return screen;
}

}  // namespace

InterfaceRotation::InterfaceRotation() {
    NotificationCenter::defaultCenter().addObserver(this, kDeviceOrientationDidChangeNotification,
                                                    [this](const Notification&) { follow(); });
}

InterfaceRotation::~InterfaceRotation() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void InterfaceRotation::follow() {
    Application& app = Application::shared();
    // Device and interface codes agree for the four upright orientations.
    const int orientation = app.deviceOrientation();
    // The range check also keeps the shift below meaningful, and an orientation already in force
    // ends here without touching the window.
    if (orientation < 1 || orientation > 4 || orientation == app.statusBarOrientation()) {
        return;
    }
    ViewController* screen = frontScreen();
    // The mask has one bit per orientation code: code 3 is tested with 1u << 3, which is 8.
    if (!screen || !screen->shouldAutorotate() ||
        (screen->supportedInterfaceOrientations() & (1u << orientation)) == 0) {
        return;
    }
    // The frame is always worked out from the screen's portrait size, not from the current frame,
    // so repeated turns cannot add up. A 320 by 480 screen gives 480 by 320 in landscape.
    if (const auto& window = app.window()) {
        const Size portrait = Screen::main().size;
        window->setFrame(isLandscape(orientation) ? Rect{0, 0, portrait.height, portrait.width}
                                                  : Rect{0, 0, portrait.width, portrait.height});
    }
    app.setStatusBarOrientation(orientation);
}

int nextDeviceOrientationClockwise(int deviceOrientation) {
    switch (deviceOrientation) {
        case 1:
            return 4;  // the home button goes to the left
        case 4:
            return 2;
        case 2:
            return 3;
        // Takes in 3, which closes the circle, as well as codes outside 1 to 4.
        default:
            return 1;
    }
}

}  // namespace nembrix
