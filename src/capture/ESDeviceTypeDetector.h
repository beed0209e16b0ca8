#pragma once

#include <cstdint>
#include <string>

namespace nembrix {

// The device type number of a hardware model string (exact match; 255 for any other string).
class ESDeviceTypeDetector {
  public:
    // For this machine's model (the "hardwareModel" setting, else uname's machine field).
    static int32_t getDeviceType();
    static int32_t getDeviceTypeFor(const std::string& model);
};

}  // namespace nembrix
