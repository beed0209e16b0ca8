/*
 * Decides when to draw the next frame: something must call for one, and the frame interval must
 * have passed. drew has to follow each drawn frame, as it clears the request and records what
 * later questions compare with.
 */
#include "platform/FrameScheduler.h"

#include <limits>

namespace nembrix {

bool FrameScheduler::wantsFrame(uint64_t changeCount, bool animating) const {
    // The last term gives one more frame after an animation stops, so its end state is drawn.
    return requested_ || changeCount != drawnAt_ || animating || lastWasAnimating_;
}

bool FrameScheduler::shouldDraw(double now, uint64_t changeCount, bool animating) const {
    return wantsFrame(changeCount, animating) &&
           (lastFrame_ < 0 || now - lastFrame_ >= kFrameInterval);
}

void FrameScheduler::drew(double now, uint64_t changeCount, bool animating) {
    requested_ = false;
    lastWasAnimating_ = animating;
    drawnAt_ = changeCount;
    lastFrame_ = now;
    ++frames_;
}

double FrameScheduler::waitBeforeNextTurn(double now, uint64_t changeCount, bool animating) const {
    // Infinity means no frame is due until something changes.
    if (!wantsFrame(changeCount, animating))
        return std::numeric_limits<double>::infinity();
    if (lastFrame_ < 0)
        return 0;
    return std::max(0.0, lastFrame_ + kFrameInterval - now);
}

bool treeShowsAnimation(const View& view) {
    if (view.isHidden())
        return false;
    // Tested before alpha, so a view fading in from 0 still counts.
    if (view.hasRunningAnimations())
        return true;
    // A transparent view that is not fading shows nothing of its subtree.
    if (view.alpha() <= 0)
        return false;
    for (const auto& child : view.subviews())
        if (treeShowsAnimation(*child))
            return true;
    return false;
}

}  // namespace nembrix
