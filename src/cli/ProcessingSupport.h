#pragma once

#include <signal.h>
#include <functional>
#include <memory>

#include "ImageProcessing/EngineHooks.h"
#include "imageio/Picture.h"

namespace nembrix::cli {

// Pictures are reduced by halving until no stored side is above this, as the capture screen does.
constexpr int kMaxCapturedSide = 2000;

// The matrix halved (both sides at once) until its width, then its height, is at most
// kMaxCapturedSide; logs the new size when it changes. Unchanged (shared) when small enough.
cv::Mat reduceToCapturedSize(const cv::Mat& pixels);

// The same for a picture, keeping its tag; the pixels come back as red, green, blue, unused.
Picture rescaleCapturedPicture(const Picture& picture);

// While it lives, Ctrl-C (and SIGTERM) calls `stop` instead of killing the process, so a running
// job can end cleanly without leaving partial files. `stop` must only set an atomic flag.
class InterruptGuard {
  public:
    explicit InterruptGuard(std::function<void()> stop);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once a signal arrived.
    static bool interrupted();

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// A one-line bar on stderr, redrawn in place, fed by the engine's progress.
class TerminalProgressBar : public ProgressReceiver {
  public:
    ~TerminalProgressBar() override;
    void updateProgressFromEngine(float fraction) override;

  private:
    bool drawn_ = false;
};

// A progress bar when stderr is a terminal and the log is not silenced; nullptr otherwise.
std::unique_ptr<TerminalProgressBar> progressBarForTerminal(bool quiet);

}  // namespace nembrix::cli
