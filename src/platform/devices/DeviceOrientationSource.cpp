/*
 * Keeps the last reported orientation and forwards it to the application while at least one caller
 * has notifications on.
 */
#include "platform/devices/DeviceOrientationSource.h"

#include "platform/Application.h"

namespace nembrix {

DeviceOrientationSource& DeviceOrientationSource::shared() {
    static DeviceOrientationSource source;
    return source;
}

void DeviceOrientationSource::beginGeneratingNotifications() {
    // Only the step from 0 to 1 hands the reading over; further begins just raise the count.
    if (generators_++ == 0)
        Application::shared().setDeviceOrientation(orientation_);
}

void DeviceOrientationSource::report(int orientation) {
    orientation_ = orientation;
    if (isGeneratingNotifications())
        Application::shared().setDeviceOrientation(orientation);
}

void DeviceOrientationSource::reset() {
    generators_ = 0;
    orientation_ = 1;
}

}  // namespace nembrix
