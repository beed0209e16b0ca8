#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nembrix {

class Timer;

// The device's attitude as a rotation from the reference frame, kept as a 3x3 matrix. Angles are
// radians, in the phone convention: pitch about the screen's x axis, roll about its y axis, yaw
// about the vertical; the rotation is yaw, then pitch, then roll (R = Rz(yaw) Rx(pitch) Ry(roll)).
class Attitude {
  public:
    Attitude() = default;
    static Attitude fromAngles(double pitch, double roll, double yaw);

    double pitch() const;
    double roll() const;
    double yaw() const;
    // Becomes this attitude relative to `reference` (reference⁻¹ · this), so an unchanged device
    // gives zero angles.
    void multiplyByInverseOfAttitude(const Attitude& reference);
    const double (&matrix() const)[3][3] { return m_; }

  private:
    double m_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Acceleration the user gives the device, without gravity, in g.
struct Acceleration {
    double x = 0, y = 0, z = 0;
};

struct DeviceMotion {
    Attitude attitude;
    Acceleration userAcceleration;
};

// Where samples come from. The desktop has no sensor: StillMotionSensor, a device lying still.
class MotionSensor {
  public:
    virtual ~MotionSensor() = default;
    virtual DeviceMotion sample() = 0;
};

class StillMotionSensor : public MotionSensor {
  public:
    DeviceMotion sample() override { return {}; }
};

// Tests move the device by setting the sample the next update reads.
class ScriptedMotionSensor : public MotionSensor {
  public:
    void setSample(const DeviceMotion& motion);
    DeviceMotion sample() override;

  private:
    std::mutex mutex_;
    DeviceMotion sample_;
};

enum AttitudeReferenceFrame : int {
    AttitudeReferenceFrameXArbitraryZVertical = 1,
    AttitudeReferenceFrameXArbitraryCorrectedZVertical = 2,
};

// Device-motion updates on the main run loop at a fixed interval: each update reads the sensor,
// keeps the sample as deviceMotion() and calls the handler. The sensor is the process-wide one
// (setSensor) unless given.
class MotionManager {
  public:
    using Handler = std::function<void(const DeviceMotion&)>;

    explicit MotionManager(std::shared_ptr<MotionSensor> sensor = nullptr);
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    static void setSensor(std::shared_ptr<MotionSensor> sensor);
    static std::shared_ptr<MotionSensor> sensor();

    void setDeviceMotionUpdateInterval(double seconds) { interval_ = seconds; }
    double deviceMotionUpdateInterval() const { return interval_; }
    void setShowsDeviceMovementDisplay(bool shows) { showsMovementDisplay_ = shows; }
    bool showsDeviceMovementDisplay() const { return showsMovementDisplay_; }

    void startDeviceMotionUpdates(AttitudeReferenceFrame frame, Handler handler);
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const { return timer_ != nullptr; }
    AttitudeReferenceFrame attitudeReferenceFrame() const { return frame_; }
    const std::optional<DeviceMotion>& deviceMotion() const { return motion_; }

  private:
    std::shared_ptr<MotionSensor> sensor_;
    double interval_ = 0.01;
    bool showsMovementDisplay_ = false;
    AttitudeReferenceFrame frame_ = AttitudeReferenceFrameXArbitraryZVertical;
    std::shared_ptr<Timer> timer_;
    std::optional<DeviceMotion> motion_;
};

}  // namespace nembrix
