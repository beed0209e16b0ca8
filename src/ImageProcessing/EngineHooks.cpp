/*
 * Hands the engine's progress to an optional receiver and decides whether the device is fast by
 * looking up its model string, which a setting can override.
 */
#include "ImageProcessing/EngineHooks.h"

#include <sys/utsname.h>

#include "common/DeviceModels.h"
#include "common/Log.h"
#include "common/Settings.h"

namespace nembrix {

void updateProgress(ProgressReceiver* receiver, float fraction) {
    ESLog("updateProgress %f", fraction);
    if (receiver) {
        receiver->updateProgressFromEngine(fraction);
    }
}

std::string hardwareModel() {
    if (auto configured = Settings::shared().getString("hardwareModel")) {
        return *configured;
    }
    utsname name{};
    // A failed call yields an empty model string rather than an error.
    if (uname(&name) != 0) {
        return {};
    }
    return name.machine;
}

bool isFastDevice(const std::string& model) {
    const DeviceModel* known = findDeviceModel(model);
    // A model that is not found counts as not fast.
    const bool fast = known && known->fast;
    ESLog(fast ? "isFastDevice: YES" : "isFastDevice: NO");
    return fast;
}

bool isFastDevice() {
    return isFastDevice(hardwareModel());
}

}  // namespace nembrix
