#pragma once

#include <cstdint>

#include "platform/View.h"

namespace nembrix {

// When a window draws. Drawing the whole tree with Cairo costs a good part of a processor core
// at 60 frames a second, so a window draws only when what it shows may have changed: the views
// marked a change (View::displayChangeCount moved on), an animation runs (then at most 60 frames a
// second, and once more when it is over, so its end values show), or the window asked for a frame
// itself (input, exposed or resized). Otherwise it sleeps until an event or a timer wakes it.
class FrameScheduler {
  public:
    static constexpr double kFrameInterval = 1.0 / 60;

    // The next turn draws whatever the views say (input arrived, the window was exposed).
    void requestFrame() { requested_ = true; }
    // Whether a frame is due at `now` (seconds) given the change count and whether the tree
    // shows an animation.
    bool shouldDraw(double now, uint64_t changeCount, bool animating) const;
    // A frame was drawn at `now`; `changeCount` is the count once it was drawn (changes made
    // while laying out for it are in it).
    void drew(double now, uint64_t changeCount, bool animating);
    // How long the loop may sleep at `now` before this window needs a turn again (a pending frame
    // held back by the frame interval, the next frame of an animation); infinity when idle.
    double waitBeforeNextTurn(double now, uint64_t changeCount, bool animating) const;
    uint64_t framesDrawn() const { return frames_; }

  private:
    bool wantsFrame(uint64_t changeCount, bool animating) const;

    bool requested_ = true;  // the first turn draws
    bool lastWasAnimating_ = false;
    uint64_t drawnAt_ = 0;
    double lastFrame_ = -1;
    uint64_t frames_ = 0;
};

// Whether a visible part of the tree animates: a view not hidden, inside no fully transparent
// one, with an animation added and not yet over (a spinner's endless turn counts).
bool treeShowsAnimation(const View& root);

}  // namespace nembrix
