#pragma once

#include <memory>

#include "platform/ViewController.h"
#include "platform/Window.h"

namespace nembrix {

class ESCameraCaptureViewController;
class ESCapturedImageSet;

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

// The window closed while the engine may still work on `set`: the application is marked as
// closing (screens then keep the captures of an unfinished photo for the next start), processing
// stops, and its queue finishes the job it runs (a save completes or, stopped, stores nothing)
// while this thread goes on serving what the job hands over (its progress reports wait for this
// thread). Without this the set's queue would be joined at exit while its job waits for the main
// loop. The set's captures not yet stored then stay on disk for the next start to offer.
void finishWorkBeforeClosing(ESCapturedImageSet* set);

// The end of the application: the window's screens go, then the ones pending animations and
// delayed calls still hold (the main loop starts over on the same clock), while everything they
// use is still there; last it waits for the effect previews already queued, so that none runs
// while the process ends.
void closeApplicationScreens(Window& window);

}  // namespace nembrix
