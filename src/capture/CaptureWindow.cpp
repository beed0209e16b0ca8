/*
 * Sets up the run loop, window, devices and capture screen in that order, blocks in the window's
 * event loop, and then detaches the shared objects again.
 */
#include "capture/CaptureWindow.h"

#include "app/ESTheme.h"
#include "capture/ESCameraCaptureViewController.h"
#include "capture/ESVolumeButtonListener.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/SdlWindowBackend.h"
#include "platform/devices/DesktopDevices.h"
#include "platform/devices/SdlAudioOutput.h"

namespace nembrix {

int runCaptureWindow(const std::string& cameraDir) {
    // The clock is chosen before anything can schedule a call on the loop.
    RunLoop::reset(RunLoop::ClockKind::Real);
    applyTheme();
    const Size size{320, 568};
    SdlWindowBackend backend;
    if (!backend.open("Nembrix", size, 2))
        return 1;
    // Held until the function returns, so the speaker outlives its use as shared output, which
    // ends below.
    auto speaker = installDesktopDevices(cameraDir, backend);
    auto window = View::create<Window>(Rect{0, 0, size.width, size.height});
    Application::shared().setWindow(window);
    ESVolumeButtonListener::instance().initialize();
    window->setRootViewController(std::make_shared<ESCameraCaptureViewController>());
    backend.run(*window);
    window->setRootViewController(nullptr);
    Application::shared().setWindow(nullptr);
    AudioOutput::setShared(nullptr);
    return 0;
}

}  // namespace nembrix
