/*
 * Looks a model string up in a constant table by a linear, case-sensitive scan. The pointer
 * returned refers to static storage, so it stays valid for the whole run and must not be freed.
 */
#include "common/DeviceModels.h"

namespace nembrix {

namespace {
constexpr DeviceModel kDeviceModels[] = {
    {"i386", 1, false},      {"iPod1,1", 2, false},   {"iPod2,1", 3, false},
    {"iPod3,1", 4, false},   {"iPod4,1", 5, false},   {"iPhone1,1", 6, false},
    {"iPhone1,2", 7, false}, {"iPhone2,1", 8, false}, {"iPad1,1", 9, false},
    {"iPad2,1", 10, false},  {"iPad3,1", 11, false},  {"iPhone3,1", 12, false},
    {"iPhone4,1", 13, true}, {"iPhone5,1", 14, true}, {"iPhone5,2", 15, true},
};
}  // namespace

const DeviceModel* findDeviceModel(const std::string& model) {
    for (const DeviceModel& known : kDeviceModels)
        if (model == known.name)
            return &known;
    return nullptr;
}

}  // namespace nembrix
