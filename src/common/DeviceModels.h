#pragma once

#include <cstdint>
#include <string>

namespace nembrix {

// The hardware models the system knows by their model string: each one's device type number and
// whether it is fast enough to analyse pictures at the higher resolution. The one list both the
// capture screen's device type and the engine's speed choice read.
struct DeviceModel {
    const char* name;
    int32_t type;
    bool fast;
};

// The entry whose name equals `model` exactly, else null.
const DeviceModel* findDeviceModel(const std::string& model);

}  // namespace nembrix
