#pragma once

#include <string>

namespace nembrix {

// Runs the capture screen in a desktop window on the real clock until the window is closed, with
// the desktop's devices: the folder camera on `cameraDir` when given (`--camera-dir DIR`), else the
// webcam; the speaker; keys for the volume buttons, device orientation and silent switch. The
// finished set goes on to processing and the editor. Returns the process's exit code.
int runCaptureWindow(const std::string& cameraDir);

}  // namespace nembrix
