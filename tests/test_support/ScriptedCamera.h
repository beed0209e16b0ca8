#pragma once

#include "platform/devices/CaptureDevice.h"

namespace nembrix {

// A camera offering every mode, a torch and a focus point, as a phone's back camera does.
inline CameraCapabilities fullCameraCapabilities() {
    CameraCapabilities c;
    c.focusModes = {FocusModeLocked, FocusModeAutoFocus, FocusModeContinuous};
    c.exposureModes = {ExposureModeLocked, ExposureModeContinuous};
    c.whiteBalanceModes = {WhiteBalanceModeLocked, WhiteBalanceModeContinuous};
    c.flashModes = {FlashModeOff, FlashModeOn, FlashModeAuto};
    c.torchModes = {TorchModeOff, TorchModeOn};
    c.focusPointOfInterest = true;
    return c;
}

}  // namespace nembrix
