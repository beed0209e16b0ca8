/*
 * Looks up device types by model string; this machine's model takes the same path, so both methods
 * share the 255 fallback.
 */
#include "capture/ESDeviceTypeDetector.h"

#include "ImageProcessing/EngineHooks.h"
#include "common/DeviceModels.h"

namespace nembrix {

int32_t ESDeviceTypeDetector::getDeviceType() {
    return getDeviceTypeFor(hardwareModel());
}

int32_t ESDeviceTypeDetector::getDeviceTypeFor(const std::string& model) {
    const DeviceModel* known = findDeviceModel(model);
    return known ? known->type : 255;
}

}  // namespace nembrix
