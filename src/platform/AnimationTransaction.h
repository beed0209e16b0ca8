#pragma once

#include "platform/Animation.h"

namespace nembrix {

// The innermost animate() block being run; views ask it whether a change should be animated.
class AnimationTransaction {
  public:
    AnimationTransaction(double duration, const AnimationOptions& options);
    ~AnimationTransaction();
    AnimationTransaction(const AnimationTransaction&) = delete;
    AnimationTransaction& operator=(const AnimationTransaction&) = delete;

    static AnimationTransaction* current();
    double duration() const { return duration_; }
    double start() const { return start_; }
    const AnimationOptions& options() const { return options_; }

  private:
    double duration_;
    AnimationOptions options_;
    double start_;
};

}  // namespace nembrix
