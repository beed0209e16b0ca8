/*
 * Maps a window key code to a volume press, a silent-switch toggle or an orientation report on the
 * shared device objects, and tells the caller whether the key was used.
 */
#include "platform/devices/DesktopKeys.h"

#include <SDL_keycode.h>

#include "common/Log.h"
#include "platform/devices/Audio.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/DeviceOrientationSource.h"

namespace nembrix {

bool handleDesktopDeviceKey(int key) {
    switch (key) {
        case SDLK_PAGEUP:
            AudioSession::shared().pressVolumeButton(+1);
            return true;
        case SDLK_PAGEDOWN:
            AudioSession::shared().pressVolumeButton(-1);
            return true;
        case SDLK_m: {
            auto output = AudioOutput::shared();
            output->setSilentSwitch(!output->silentSwitch());
            ESLog("Silent switch %s", output->silentSwitch() ? "on" : "off");
            return true;
        }
        default:
            // The digit key codes are consecutive, so the offset gives the orientation: SDLK_3 -
            // SDLK_1 + 1 = 3.
            if (key >= SDLK_1 && key <= SDLK_6) {
                DeviceOrientationSource::shared().report(key - SDLK_1 + 1);
                return true;
            }
            return false;
    }
}

}  // namespace nembrix
