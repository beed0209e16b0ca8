#pragma once

#include <memory>
#include <string>

namespace nembrix {

class SdlWindowBackend;
class SdlAudioOutput;

// The desktop's devices, for the application's start: the camera (`cameraDir` non-empty: the
// folder camera on it, as `--camera-dir DIR` asks; else the webcam), the speaker through
// SDL2_mixer (kept silent when no audio device opens), and the window's keys as volume buttons,
// device orientation and silent switch (DesktopKeys.h). The motion sensor stays the still one.
// Returns the speaker, which must live while sounds may play.
std::shared_ptr<SdlAudioOutput> installDesktopDevices(const std::string& cameraDir,
                                                      SdlWindowBackend& window);

}  // namespace nembrix
