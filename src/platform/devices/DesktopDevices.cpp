/*
 * Puts the camera, speaker and window keys in place with one call at start-up.
 */
#include "platform/devices/DesktopDevices.h"

#include "platform/SdlWindowBackend.h"
#include "platform/devices/CameraSources.h"
#include "platform/devices/DesktopKeys.h"
#include "platform/devices/SdlAudioOutput.h"

namespace nembrix {

std::shared_ptr<SdlAudioOutput> installDesktopDevices(const std::string& cameraDir,
                                                      SdlWindowBackend& window) {
    CaptureDevice::setDefaultDevice(makeDesktopCamera(cameraDir));
    auto speaker = std::make_shared<SdlAudioOutput>();
    // If no audio device opens, the shared output stays as it was, but the caller still receives
    // the unopened speaker.
    if (speaker->open())
        AudioOutput::setShared(speaker);
    window.setKeyHandler([](int key, unsigned) { handleDesktopDeviceKey(key); });
    return speaker;
}

}  // namespace nembrix
