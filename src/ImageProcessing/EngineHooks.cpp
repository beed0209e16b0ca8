#include "ImageProcessing/EngineHooks.h"

#include <sys/utsname.h>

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
    if (uname(&name) != 0) {
        return {};
    }
    return name.machine;
}

bool isFastDevice(const std::string& model) {
    const bool fast = model == "iPhone4,1" || model == "iPhone5,1" || model == "iPhone5,2";
    ESLog(fast ? "isFastDevice: YES" : "isFastDevice: NO");
    return fast;
}

bool isFastDevice() {
    return isFastDevice(hardwareModel());
}

}  // namespace nembrix
