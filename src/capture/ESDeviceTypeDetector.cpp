#include "capture/ESDeviceTypeDetector.h"

#include <utility>

#include "ImageProcessing/EngineHooks.h"

namespace nembrix {

namespace {
const std::pair<const char*, int32_t> kDeviceTypes[] = {
    {"i386", 1},      {"iPod1,1", 2},    {"iPod2,1", 3},    {"iPod3,1", 4},    {"iPod4,1", 5},
    {"iPhone1,1", 6}, {"iPhone1,2", 7},  {"iPhone2,1", 8},  {"iPad1,1", 9},    {"iPad2,1", 10},
    {"iPad3,1", 11},  {"iPhone3,1", 12}, {"iPhone4,1", 13}, {"iPhone5,1", 14}, {"iPhone5,2", 15},
};
}  // namespace

int32_t ESDeviceTypeDetector::getDeviceType() {
    return getDeviceTypeFor(hardwareModel());
}

int32_t ESDeviceTypeDetector::getDeviceTypeFor(const std::string& model) {
    for (const auto& [name, type] : kDeviceTypes)
        if (model == name)
            return type;
    return 255;
}

}  // namespace nembrix
