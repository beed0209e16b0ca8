#pragma once

namespace nembrix {

// The desktop's stand-ins for the phone's buttons and sensors, as window keys:
//   Page Up / Page Down  hardware volume buttons (AudioSession::pressVolumeButton)
//   1 .. 6               device orientation: portrait, upside down, landscape left, landscape
//                        right, face up, face down (DeviceOrientationSource::report)
//   M                    the silent switch of the speaker, on and off
// True when the key was one of them.
bool handleDesktopDeviceKey(int sdlKey);

}  // namespace nembrix
