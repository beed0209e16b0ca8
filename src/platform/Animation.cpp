/*
 * Provides the easing curves and the scope in which view changes are animated. animate() opens a
 * transaction, runs the changes inside it and closes it, then schedules the completion by time on
 * the main run loop. The open transactions form one shared stack without a lock.
 */
#include "platform/Animation.h"

#include <cmath>
#include <vector>

#include "platform/AnimationTransaction.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {
// Cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1): solves x(s) = t, returns y(s).
double cubicTiming(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // The curve's x rises with s for the control points used here, so halving the interval closes
    // in on the s where x equals t. EaseInOut at 0.5 finds s = 0.5 and returns 0.5.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return coord(y1, y2, s);
}

std::vector<AnimationTransaction*>& openTransactions() {
    static std::vector<AnimationTransaction*> stack;
    return stack;
}
}  // namespace

double applyCurve(AnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::Linear:
            return t;
        case AnimationCurve::EaseIn:
            return cubicTiming(0.42, 0, 1, 1, t);
        case AnimationCurve::EaseOut:
            return cubicTiming(0, 0, 0.58, 1, t);
        case AnimationCurve::EaseInOut:
            return cubicTiming(0.42, 0, 0.58, 1, t);
    }
    return t;
}

AnimationTransaction* AnimationTransaction::current() {
    auto& stack = openTransactions();
    return stack.empty() ? nullptr : stack.back();
}

AnimationTransaction::AnimationTransaction(double duration, const AnimationOptions& options)
    : duration_(duration), options_(options), start_(RunLoop::main().now() + options.delay) {
    openTransactions().push_back(this);
}

AnimationTransaction::~AnimationTransaction() {
    // Removes the last entry whichever it is, so transactions must end in the reverse order of
    // their start, as nested scopes do.
    openTransactions().pop_back();
}

void animate(double duration, const std::function<void()>& changes,
             std::function<void(bool)> completion, AnimationOptions options) {
    {
        AnimationTransaction transaction(std::max(0.0, duration), options);
        if (changes)
            changes();
    }
    // The transaction is already closed here, and the completion depends on the clock alone: it is
    // scheduled even if nothing was changed.
    if (completion) {
        RunLoop::main().performAfterDelay(
            options.delay + std::max(0.0, duration),
            [completion = std::move(completion)] { completion(true); });
    }
}

}  // namespace nembrix
