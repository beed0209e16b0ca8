#pragma once

#include <memory>

#include "capture/ESCameraCaptureUIView.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "widgets/ESButtonSlider.h"
#include "widgets/ESLabeledSlider.h"
#include "widgets/ESTwoStateView.h"

namespace nembrix {

class ESCameraCaptureViewController;

// The views of the capture screen, as its layout places them on a portrait phone screen (their
// autoresizing masks keep them in place when the screen turns).

// What the screen says when no camera could be opened.
inline constexpr const char* kNoCameraTitle = "No camera found";
inline constexpr const char* kNoCameraMessage =
    "Connect a webcam and start Nembrix again, or take the pictures from a folder of JPEG "
    "files instead: start it with --camera-dir FOLDER (nembrix-app --camera-dir ~/Pictures/set).";
struct CaptureScreenParts {
    std::shared_ptr<ESCameraCaptureUIView> camera;
    std::shared_ptr<ImageView> ghost;
    std::shared_ptr<Label> countdown;
    // Says, in the camera area, that there is no camera and how to use a folder instead.
    std::shared_ptr<Label> noCamera;
    std::shared_ptr<ActivityIndicatorView> spinner;
    ViewPtr yawContainer, motionIndicator, bar, panel;
    std::shared_ptr<Button> flash, info, appGratis;
    std::shared_ptr<Button> cancel, gallery, settings, capture, finish, confirm, close;
    std::shared_ptr<ESButtonSlider> timerSwitch;
    std::shared_ptr<ESLabeledSlider> delay;
    // How many times the subject appears in the next photo: stops "2" to "5".
    std::shared_ptr<ESLabeledSlider> appearances;
    std::shared_ptr<ESTwoStateView> red, green;

    void build(View& root, ESCameraCaptureViewController& screen);
    void buildSettingsPanel(View& root);
};

}  // namespace nembrix
