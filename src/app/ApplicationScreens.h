#pragma once

#include <memory>

#include "platform/ViewController.h"
#include "platform/Window.h"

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

// The checks of the documents folder at start (DocumentsAtStart) for the capture screen at the
// window's root: an unfinished set is finished through its hand-over.
void checkDocumentsAtLaunch(Window& window);

// The end of the application: the window's screens go, then the ones pending animations and
// delayed calls still hold (the main loop starts over on the same clock), while everything they
// use is still there; last it waits for the effect previews already queued, so that none runs
// while the process ends.
void closeApplicationScreens(Window& window);

}  // namespace nembrix
