/*
 * Computes attitudes as rotation matrices and delivers motion samples from a repeating timer on
 * the main run loop. An attitude is built from three angles, gives them back from single matrix
 * entries and can be made relative to another one. The manager chooses its sensor when updates
 * start, its own if it has one and the process-wide one otherwise, then stores each sample before
 * the handler sees it.
 */
#include "platform/devices/Motion.h"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.h"

namespace nembrix {

namespace {
using Matrix = double[3][3];

// The output must be a separate array, because its entries are written while both inputs are still
// being read.
void multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

std::mutex sensorMutex;
std::shared_ptr<MotionSensor> processSensor;
}  // namespace

Attitude Attitude::fromAngles(double pitch, double roll, double yaw) {
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const Matrix rz = {{cy, -sy, 0}, {sy, cy, 0}, {0, 0, 1}};
    const Matrix rx = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
    const Matrix ry = {{cr, 0, sr}, {0, 1, 0}, {-sr, 0, cr}};
    Matrix zx;
    multiply(rz, rx, zx);
    Attitude a;
    multiply(zx, ry, a.m_);
    return a;
}

// For R = Rz(yaw) Rx(pitch) Ry(roll): R[2][1] = sin(pitch), R[2][0] = -cos(pitch) sin(roll),
// R[2][2] = cos(pitch) cos(roll), R[0][1] = -sin(yaw) cos(pitch), R[1][1] = cos(yaw) cos(pitch).
double Attitude::pitch() const {
    // Rounding can push the entry slightly past 1, where asin would give NaN. The result lies
    // between -pi/2 and pi/2.
    return std::asin(std::clamp(m_[2][1], -1.0, 1.0));
}
double Attitude::roll() const {
    // Both arguments carry the factor cos(pitch), which atan2 cancels while it is positive: pitch
    // 0 and roll 0.5 give atan2(sin 0.5, cos 0.5) = 0.5.
    return std::atan2(-m_[2][0], m_[2][2]);
}
double Attitude::yaw() const {
    return std::atan2(-m_[0][1], m_[1][1]);
}

void Attitude::multiplyByInverseOfAttitude(const Attitude& reference) {
    Matrix inverse;  // a rotation's inverse is its transpose
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inverse[i][j] = reference.m_[j][i];
    // The product needs its own array since m_ is one of its inputs.
    Matrix result;
    multiply(inverse, m_, result);
    std::copy(&result[0][0], &result[0][0] + 9, &m_[0][0]);
}

void ScriptedMotionSensor::setSample(const DeviceMotion& motion) {
    std::lock_guard lock(mutex_);
    sample_ = motion;
}

DeviceMotion ScriptedMotionSensor::sample() {
    std::lock_guard lock(mutex_);
    return sample_;
}

MotionManager::MotionManager(std::shared_ptr<MotionSensor> sensor) : sensor_(std::move(sensor)) {}

MotionManager::~MotionManager() {
    stopDeviceMotionUpdates();
}

void MotionManager::setSensor(std::shared_ptr<MotionSensor> sensor) {
    std::lock_guard lock(sensorMutex);
    processSensor = std::move(sensor);
}

std::shared_ptr<MotionSensor> MotionManager::sensor() {
    std::lock_guard lock(sensorMutex);
    // Also true after setSensor(nullptr), so the next caller gets a new still sensor.
    if (!processSensor)
        processSensor = std::make_shared<StillMotionSensor>();
    return processSensor;
}

void MotionManager::startDeviceMotionUpdates(AttitudeReferenceFrame frame, Handler handler) {
    stopDeviceMotionUpdates();
    frame_ = frame;
    // The sensor and the interval are fixed here; later changes to either count from the next
    // start.
    auto source = sensor_ ? sensor_ : sensor();
    timer_ = RunLoop::main().scheduleRepeating(interval_, interval_ / 10,
                                               [this, source, handler = std::move(handler)] {
                                                   motion_ = source->sample();
                                                   if (handler)
                                                       handler(*motion_);
                                               });
}

// The last sample stays readable through deviceMotion() after a stop.
void MotionManager::stopDeviceMotionUpdates() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

}  // namespace nembrix
