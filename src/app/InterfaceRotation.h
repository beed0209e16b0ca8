#pragma once

namespace nembrix {

// Turns the interface after the device: when the device is held in one of the four upright
// orientations and the screen in front allows it, the status-bar orientation follows and the
// window takes the turned shape (the screen's portrait size, exchanged for landscape). Face up,
// face down and unknown leave the interface as it is.
class InterfaceRotation {
  public:
    InterfaceRotation();
    ~InterfaceRotation();
    InterfaceRotation(const InterfaceRotation&) = delete;
    InterfaceRotation& operator=(const InterfaceRotation&) = delete;

    // Applies the device's current orientation now.
    void follow();
};

// The next device orientation when the device is turned a quarter clockwise: portrait (1),
// landscape right (4), upside down (2), landscape left (3), portrait. Others turn to portrait.
int nextDeviceOrientationClockwise(int deviceOrientation);

}  // namespace nembrix
