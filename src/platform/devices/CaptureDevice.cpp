/*
 * Holds the settings of one camera and decides whether a change to them is accepted. A caller
 * takes the configuration lock, calls the setters and unlocks; the mode setters share setMode(),
 * which checks that lock and the supported modes in one step. The configuration lock is a plain
 * flag and separate from mutex_, which methods hold just for their own access. The pointer to the
 * default camera is shared by the whole process and has its own mutex.
 */
#include "platform/devices/CaptureDevice.h"

namespace nembrix {

namespace {
std::mutex defaultDeviceMutex;
std::shared_ptr<CaptureDevice> defaultDeviceInstance;
}  // namespace

CaptureDevice::CaptureDevice(std::string name, CameraCapabilities capabilities,
                             std::shared_ptr<CameraFrameSource> source)
    : name_(std::move(name)), capabilities_(std::move(capabilities)), source_(std::move(source)) {
    // A camera starts in the first continuous (or otherwise first) mode it offers.
    auto initial = [](const std::set<int32_t>& modes, int32_t preferred, int32_t fallback) {
        // The set is ordered, so without the preferred mode the lowest one is chosen: focus modes
        // {0, 1} start at 0, while {0, 2} start at 2.
        if (modes.empty())
            return fallback;
        return modes.count(preferred) ? preferred : *modes.begin();
    };
    focusMode_ = initial(capabilities_.focusModes, FocusModeContinuous, FocusModeLocked);
    exposureMode_ =
        initial(capabilities_.exposureModes, ExposureModeContinuous, ExposureModeLocked);
    whiteBalanceMode_ = initial(capabilities_.whiteBalanceModes, WhiteBalanceModeContinuous,
                                WhiteBalanceModeLocked);
    // Off is preferred, but a camera offering just {1, 2} starts at 1. The torch is not set here
    // and starts off whatever the camera supports.
    flashMode_ = initial(capabilities_.flashModes, FlashModeOff, FlashModeOff);
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice() {
    std::lock_guard lock(defaultDeviceMutex);
    // The copy made under the lock keeps the device alive for the caller even if another one is
    // installed right after.
    return defaultDeviceInstance;
}

void CaptureDevice::setDefaultDevice(std::shared_ptr<CaptureDevice> device) {
    std::lock_guard lock(defaultDeviceMutex);
    defaultDeviceInstance = std::move(device);
}

// Does not wait: a second attempt gets false until unlockForConfiguration() is called, so each
// success has to be paired with an unlock.
bool CaptureDevice::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    if (locked_ || refusesConfiguration_)
        return false;
    locked_ = true;
    return true;
}

void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    locked_ = false;
}

bool CaptureDevice::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

// Affects later attempts to lock; a configuration lock already held stays valid until it is
// released.
void CaptureDevice::setRefusesConfiguration(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesConfiguration_ = refuses;
}

// The setters pass a reference to the member without reading it, so the field is first touched
// here, under mutex_. A refused change leaves it as it was.
bool CaptureDevice::setMode(int32_t& field, int32_t mode, const std::set<int32_t>& supported) {
    std::lock_guard lock(mutex_);
    if (!locked_ || !supported.count(mode))
        return false;
    field = mode;
    return true;
}

int32_t CaptureDevice::focusMode() const {
    std::lock_guard lock(mutex_);
    return focusMode_;
}
int32_t CaptureDevice::exposureMode() const {
    std::lock_guard lock(mutex_);
    return exposureMode_;
}
int32_t CaptureDevice::whiteBalanceMode() const {
    std::lock_guard lock(mutex_);
    return whiteBalanceMode_;
}
int32_t CaptureDevice::flashMode() const {
    std::lock_guard lock(mutex_);
    return flashMode_;
}
int32_t CaptureDevice::torchMode() const {
    std::lock_guard lock(mutex_);
    return torchMode_;
}
Point CaptureDevice::focusPointOfInterest() const {
    std::lock_guard lock(mutex_);
    return focusPoint_;
}
int CaptureDevice::torchOnCount() const {
    std::lock_guard lock(mutex_);
    return torchOnCount_;
}

bool CaptureDevice::setFocusMode(int32_t mode) {
    return setMode(focusMode_, mode, capabilities_.focusModes);
}
bool CaptureDevice::setExposureMode(int32_t mode) {
    return setMode(exposureMode_, mode, capabilities_.exposureModes);
}
bool CaptureDevice::setWhiteBalanceMode(int32_t mode) {
    return setMode(whiteBalanceMode_, mode, capabilities_.whiteBalanceModes);
}
bool CaptureDevice::setFlashMode(int32_t mode) {
    return setMode(flashMode_, mode, capabilities_.flashModes);
}

// Counts changes to on, not calls: off, on, on, off, on adds two. torchMode() and setMode() take
// the mutex themselves and it is not recursive, so it is locked separately for the counter.
bool CaptureDevice::setTorchMode(int32_t mode) {
    const int32_t before = torchMode();
    if (!setMode(torchMode_, mode, capabilities_.torchModes))
        return false;
    if (mode == TorchModeOn && before != TorchModeOn) {
        std::lock_guard lock(mutex_);
        ++torchOnCount_;
    }
    return true;
}

bool CaptureDevice::setFocusPointOfInterest(Point point) {
    std::lock_guard lock(mutex_);
    if (!locked_ || !capabilities_.focusPointOfInterest)
        return false;
    focusPoint_ = point;
    return true;
}

bool CaptureDevice::isAdjustingFocus() const {
    std::lock_guard lock(mutex_);
    return adjustingFocus_;
}

// Needs no configuration lock, since this is a state the camera reports and not a setting.
void CaptureDevice::setAdjustingFocus(bool adjusting) {
    std::lock_guard lock(mutex_);
    adjustingFocus_ = adjusting;
}

}  // namespace nembrix
