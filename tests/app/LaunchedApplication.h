#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ApplicationScreens.h"
#include "app/ESAppDelegate.h"
#include "capture/ESCameraCaptureViewController.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "platform/devices/CameraSources.h"
#include "platform/devices/CaptureDevice.h"
#include "sharing/TestSharingEnvironment.h"
#include "test_support/TempDir.h"

namespace nembrix {

// The application as `nembrix-app` starts it, headless, with `home` as its documents directory
// and the street sample as its camera. Made in two steps so that a test can fill the documents
// directory between them: the constructor prepares, launch() opens the window and launches.
class LaunchedApplication {
  public:
    explicit LaunchedApplication(const TempDir& home) : home_(home) {
        setDocumentsDirectoryOverride(home.root());
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        CaptureDevice::setDefaultDevice(
            makeDesktopCamera(std::string(NEMBRIX_SAMPLES_DIR) + "/street"));
    }
    ~LaunchedApplication() { setDocumentsDirectoryOverride(""); }
    LaunchedApplication(const LaunchedApplication&) = delete;
    LaunchedApplication& operator=(const LaunchedApplication&) = delete;

    // The window, the delegate and the capture screen at the window's root (null, with a test
    // failure, when launching went wrong).
    std::shared_ptr<ESCameraCaptureViewController> launch() {
        window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        ESAppDelegate::Setup setup;
        setup.defaults = &defaults_;
        setup.now = [] { return 1.8e9 + RunLoop::main().now(); };
        setup.sharing = testSharingEnvironment(home_);
        registerApplicationScreens();
        setup.makeRootScreen = [] { return makeCaptureScreen(); };
        delegate_ = std::make_shared<ESAppDelegate>(setup);
        Application::shared().setDelegate(delegate_);
        EXPECT_TRUE(delegate_->didFinishLaunching());
        RunLoop::main().advance(1);
        auto capture =
            std::dynamic_pointer_cast<ESCameraCaptureViewController>(window->rootViewController());
        EXPECT_TRUE(capture);
        return capture;
    }

    std::shared_ptr<Window> window;

  private:
    const TempDir& home_;
    Settings defaults_{home_.path("settings.json")};
    std::shared_ptr<ESAppDelegate> delegate_;
};

}  // namespace nembrix
