#pragma once

namespace nembrix {

// How the device is held (0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape
// right, 5 face up, 6 face down). Changes reach the application (and its orientation notice)
// only while someone generates notifications. Tests report orientations; on the desktop the
// window's keys 1 to 6 do.
class DeviceOrientationSource {
  public:
    static DeviceOrientationSource& shared();

    // The first begin hands the current reading to the application.
    void beginGeneratingNotifications();
    void endGeneratingNotifications() {
        if (generators_ > 0)
            --generators_;
    }
    bool isGeneratingNotifications() const { return generators_ > 0; }

    // The sensor's reading: kept, and handed to the application when notifications are on.
    void report(int orientation);
    int orientation() const { return orientation_; }
    void reset();

  private:
    int generators_ = 0;
    int orientation_ = 1;
};

}  // namespace nembrix
