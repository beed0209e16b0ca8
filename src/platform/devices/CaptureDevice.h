#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/ImageOrientation.h"
#include "imageio/Picture.h"
#include "platform/Geometry.h"

namespace nembrix {

// Mode values as the camera screens store and compare them.
enum FocusMode : int32_t { FocusModeLocked = 0, FocusModeAutoFocus = 1, FocusModeContinuous = 2 };
enum ExposureMode : int32_t { ExposureModeLocked = 0, ExposureModeContinuous = 2 };
enum WhiteBalanceMode : int32_t { WhiteBalanceModeLocked = 0, WhiteBalanceModeContinuous = 2 };
enum FlashMode : int32_t { FlashModeOff = 0, FlashModeOn = 1, FlashModeAuto = 2 };
enum TorchMode : int32_t { TorchModeOff = 0, TorchModeOn = 1 };
enum DevicePosition : int32_t {
    DevicePositionUnspecified = 0,
    DevicePositionBack = 1,
    DevicePositionFront = 2
};

// Where a camera's pictures come from. open() runs when the session gets the camera as its input,
// takeStill() on the session's camera thread, previewFrame() on any thread.
// Posted on the main thread when a camera that answered open() with true failed to start after all.
inline constexpr const char* kCameraDidFailToOpenNotification = "CameraDidFailToOpenNotification";

class CameraFrameSource {
  public:
    virtual ~CameraFrameSource() = default;
    // False when the camera is missing or busy. A camera that takes long to start may answer
    // true at once and fail later: it then says so in failedToOpen() and posts
    // kCameraDidFailToOpenNotification on the main thread.
    virtual bool open() = 0;
    virtual bool failedToOpen() const { return false; }
    virtual void close() = 0;
    // One still picture as JPEG data; `orientation` is the tag a camera writes for the way the
    // device is held. Nothing when the camera delivered no picture.
    virtual std::optional<Bytes> takeStill(ImageOrientation orientation) = 0;
    // The newest frame for the live preview, if any.
    virtual std::optional<Picture> previewFrame() = 0;
    // The session's preset as it starts running: "photo" asks for stills at the camera's largest
    // size. Cameras with one size ignore it.
    virtual void setPreset(const std::string& preset) { (void)preset; }
};

// What a camera can do. Real webcams and the folder camera support none of the optional modes;
// scripted cameras in tests choose.
struct CameraCapabilities {
    std::set<int32_t> focusModes;
    std::set<int32_t> exposureModes;
    std::set<int32_t> whiteBalanceModes;
    std::set<int32_t> flashModes;
    std::set<int32_t> torchModes;
    bool focusPointOfInterest = false;
    DevicePosition position = DevicePositionBack;
    // A desk camera (webcam, folder of pictures) stands still in the world while the window
    // turns: its frames are upright as delivered, whatever the device orientation. A phone's
    // camera turns with the phone instead, and its pictures are tagged by how it is held.
    bool fixedToWorld = false;
};

// A camera: its modes with their support tests, the configuration lock that guards changing them,
// the focus point and the adjusting-focus state, and the source of its pictures. Mode setters
// refuse (false) a mode that is not supported or a change without the lock. Thread-safe.
class CaptureDevice {
  public:
    CaptureDevice(std::string name, CameraCapabilities capabilities,
                  std::shared_ptr<CameraFrameSource> source);

    // The camera the system uses; absent when there is none. The desktop installs a webcam or a
    // folder camera at start, tests a scripted one.
    static std::shared_ptr<CaptureDevice> defaultDevice();
    static void setDefaultDevice(std::shared_ptr<CaptureDevice> device);

    const std::string& name() const { return name_; }
    DevicePosition position() const { return capabilities_.position; }
    bool isFixedToWorld() const { return capabilities_.fixedToWorld; }
    const std::shared_ptr<CameraFrameSource>& source() const { return source_; }

    // False when another user holds the lock or the device refuses configuration.
    bool lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;
    // Scripted cameras: make every lock attempt fail (a camera busy elsewhere).
    void setRefusesConfiguration(bool refuses);

    bool isFocusModeSupported(int32_t mode) const { return capabilities_.focusModes.count(mode); }
    bool isExposureModeSupported(int32_t mode) const {
        return capabilities_.exposureModes.count(mode);
    }
    bool isWhiteBalanceModeSupported(int32_t mode) const {
        return capabilities_.whiteBalanceModes.count(mode);
    }
    bool isFlashModeSupported(int32_t mode) const { return capabilities_.flashModes.count(mode); }
    bool isTorchModeSupported(int32_t mode) const { return capabilities_.torchModes.count(mode); }
    bool hasTorch() const { return !capabilities_.torchModes.empty(); }
    bool isFocusPointOfInterestSupported() const { return capabilities_.focusPointOfInterest; }

    int32_t focusMode() const;
    int32_t exposureMode() const;
    int32_t whiteBalanceMode() const;
    int32_t flashMode() const;
    int32_t torchMode() const;
    Point focusPointOfInterest() const;
    bool setFocusMode(int32_t mode);
    bool setExposureMode(int32_t mode);
    bool setWhiteBalanceMode(int32_t mode);
    bool setFlashMode(int32_t mode);
    bool setTorchMode(int32_t mode);
    bool setFocusPointOfInterest(Point point);

    // True while the lens moves. A real driver reports it; scripted cameras set it.
    bool isAdjustingFocus() const;
    void setAdjustingFocus(bool adjusting);

    // How often the torch was switched on, for tests of blinking.
    int torchOnCount() const;

  private:
    bool setMode(int32_t& field, int32_t mode, const std::set<int32_t>& supported);

    const std::string name_;
    const CameraCapabilities capabilities_;
    const std::shared_ptr<CameraFrameSource> source_;
    mutable std::mutex mutex_;
    bool locked_ = false;
    bool refusesConfiguration_ = false;
    bool adjustingFocus_ = false;
    int32_t focusMode_ = FocusModeContinuous;
    int32_t exposureMode_ = ExposureModeContinuous;
    int32_t whiteBalanceMode_ = WhiteBalanceModeContinuous;
    int32_t flashMode_ = FlashModeOff;
    int32_t torchMode_ = TorchModeOff;
    int torchOnCount_ = 0;
    Point focusPoint_{0.5, 0.5};
};

}  // namespace nembrix
