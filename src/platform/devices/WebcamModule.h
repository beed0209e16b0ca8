#pragma once

#include <cstdint>
#include <string>

#include "webcam/WebcamInterface.h"

namespace nembrix {

// The file of the webcam module in the module folder (common/Resources.h).
inline constexpr const char* kWebcamModuleFile = "libnembrix-webcam.so";

// The webcam module's path in this installation or build tree; empty when there is no module
// folder.
std::string webcamModulePath();

// Loads the module at `path`, which must be absolute (a path built from the program's location,
// never a bare name the loader would search for), and asks its entry point for `version`. Null
// with the reason in `why` when the file is missing, is not our module or speaks another version.
// A loaded module stays for the life of the process: the libraries it brings start threads and
// register handlers that must never be unloaded under them.
const NembrixWebcamInterface* loadWebcamModule(const std::string& path, uint32_t version,
                                               std::string* why);

// This program's webcam module, loaded once (at webcamModulePath(), this build's version); later
// calls give the same answer. Any thread.
const NembrixWebcamInterface* sharedWebcamModule(std::string* why);
// Starts loading the shared module on a thread of its own, so that opening the webcam later
// finds it loaded instead of loading a few hundred libraries on the caller's thread.
void preloadWebcamModule();

// What a person asking after the webcam is told: where the module is and whether it loads, then
// whether camera `index` opens (and at which preview size) or why not. The module is loaded even
// without the device, so an installation can be checked on a machine without a camera.
struct WebcamCheck {
    bool moduleLoads = false;
    std::string report;  // lines ending in '\n'
};
WebcamCheck checkWebcam(int index);

}  // namespace nembrix
