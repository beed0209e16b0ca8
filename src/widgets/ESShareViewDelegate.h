#pragma once

namespace nembrix {

// Told by the share screen when the user has chosen a target and when that share is over
// (finished, failed or cancelled). Here rather than with the share screen so that a screen which
// offers sharing need not include it: the shell makes the share screen for it.
class ESShareViewDelegate {
  public:
    virtual ~ESShareViewDelegate() = default;
    virtual void sharingStarted() = 0;
    virtual void sharingFinished() = 0;
};

}  // namespace nembrix
