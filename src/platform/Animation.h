#pragma once

#include <functional>

namespace nembrix {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // Start from what is shown now rather than from the last value set. Changes always start
    // from the shown value here, so this only documents the caller's intent.
    bool beginFromCurrentState = false;
    // Animated views keep taking touches while they move.
    bool allowUserInteraction = false;
};

// Eases t in 0..1 along the curve (cubic timing curves of the usual control points).
double applyCurve(AnimationCurve curve, double t);

// Animates every change of frame, center, bounds, alpha or transform made inside `changes` over
// `duration` seconds of the main run loop's clock; `completion` runs on the loop when the time is
// over (argument: true). With a duration of 0 the changes are immediate and the completion runs
// on the next turn of the loop.
void animate(double duration, const std::function<void()>& changes,
             std::function<void(bool)> completion = {}, AnimationOptions options = {});

}  // namespace nembrix
