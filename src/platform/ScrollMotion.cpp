#include "platform/ScrollMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nembrix {

namespace {
// Stiffness of the settling spring (per second); it comes to rest within about half a second.
constexpr double kSpring = 12;
// Slower than this (points per second) the glide counts as stopped.
constexpr double kRestVelocity = 0.5;
// Nearer than this (points) to its edge the spring counts as settled.
constexpr double kRestDistance = 0.25;

// First time from which the spring x(t) = (d0 + (v0 + w d0) t) e^(-w t) stays within kRestDistance.
double springEnd(double d0, double v0) {
    double end = 0;
    for (double t = 0; t < 10; t += 1.0 / 240) {
        double x = (d0 + (v0 + kSpring * d0) * t) * std::exp(-kSpring * t);
        if (std::abs(x) > kRestDistance)
            end = t + 1.0 / 240;
    }
    return end;
}
}  // namespace

ScrollMotion::ScrollMotion(double x0, double v0, double lo, double hi, double rate, bool bounces)
    : x0_(x0), v0_(v0), k_(-1000 * std::log(std::clamp(rate, 0.5, 0.9999))) {
    hi = std::max(lo, hi);
    springStart_ = std::numeric_limits<double>::infinity();
    if (x0 < lo || x0 > hi) {
        // Released past the edge: straight back, whatever the finger's speed.
        edge_ = x0 < lo ? lo : hi;
        springStart_ = 0;
        springD0_ = x0 - edge_;
        springV0_ = 0;
        endTime_ = springEnd(springD0_, springV0_);
        final_ = edge_;
        return;
    }
    double travel = v0 / k_;
    double rest = x0 + travel;
    double glideEnd =
        std::abs(v0) > kRestVelocity ? std::log(std::abs(v0) / kRestVelocity) / k_ : 0;
    if (rest >= lo && rest <= hi) {
        endTime_ = glideEnd;
        final_ = x0 + travel * (1 - std::exp(-k_ * glideEnd));
        return;
    }
    // The glide reaches an edge at tc, where the velocity has dropped linearly with the distance.
    edge_ = rest < lo ? lo : hi;
    double tc = -std::log(1 - (edge_ - x0) * k_ / v0) / k_;
    springStart_ = tc;
    final_ = edge_;
    if (!bounces) {
        stopsAtEdge_ = true;
        endTime_ = tc;
        return;
    }
    springD0_ = 0;
    springV0_ = v0 - k_ * (edge_ - x0);
    endTime_ = tc + springEnd(springD0_, springV0_);
}

double ScrollMotion::springAt(double t) const {
    return edge_ + (springD0_ + (springV0_ + kSpring * springD0_) * t) * std::exp(-kSpring * t);
}

double ScrollMotion::positionAt(double t) const {
    if (t >= endTime_)
        return final_;
    if (t >= springStart_)
        return stopsAtEdge_ ? edge_ : springAt(t - springStart_);
    return x0_ + v0_ / k_ * (1 - std::exp(-k_ * std::max(0.0, t)));
}

double ScrollMotion::rubberBand(double overshoot, double dimension) {
    if (dimension <= 0 || overshoot <= 0)
        return 0;
    return (1 - 1 / (overshoot * 0.55 / dimension + 1)) * dimension;
}

}  // namespace nembrix
