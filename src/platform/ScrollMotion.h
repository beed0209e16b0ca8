#pragma once

namespace nembrix {

// Where a scroll view's content goes along one axis after the finger lets go: it glides on with
// a velocity that decays exponentially, and where it leaves the allowed range [lo, hi] it either
// stops at the edge or, with bounce, overshoots and settles back on a critically damped spring.
// Content released outside the range springs back the same way. Everything is a closed form of
// the time since release, so the path does not depend on how often it is sampled.
class ScrollMotion {
  public:
    // `decelerationRate`: the share of velocity kept per millisecond (0.998 normal, 0.99 fast).
    ScrollMotion(double position, double velocity, double lo, double hi, double decelerationRate,
                 bool bounces);

    double positionAt(double t) const;
    // True once the motion is over (the position is then final, within the range).
    bool isFinishedAt(double t) const { return t >= endTime_; }
    double endTime() const { return endTime_; }
    double finalPosition() const { return final_; }

    // How far content dragged `overshoot` points past its edge is shown to be (rubber band) in a
    // view `dimension` points long.
    static double rubberBand(double overshoot, double dimension);

  private:
    double springAt(double t) const;

    double x0_, v0_, k_;
    double edge_ = 0;         // the edge the spring settles on
    double springStart_ = 0;  // time the spring takes over (infinite: never)
    double springD0_ = 0, springV0_ = 0;
    double endTime_ = 0;
    double final_ = 0;
    bool stopsAtEdge_ = false;
};

}  // namespace nembrix
