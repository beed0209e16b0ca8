#pragma once

#include <memory>

#include "platform/ViewController.h"

namespace nembrix {

class ESCameraCaptureViewController;

// Registers the screens the screen layout names ("ThumbnailNavigationController",
// "PhotoBrowser", "ESImageEditor", "ESImageProcessingController", "ESShareViewController") and
// the browser's editor maker, so screens that open each other by name need not link each other.
void registerApplicationScreens();

// What the capture screen does with a complete set: presents the gallery stack (grid, browser at
// the last stored set, editor for the new set) with the processing screen on top.
void handOverCapturedSet(ESCameraCaptureViewController& capture);

// The first screen: the capture screen, handing complete sets over as above.
ViewControllerPtr makeCaptureScreen();

}  // namespace nembrix
