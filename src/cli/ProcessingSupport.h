#pragma once

#include <signal.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// A one-line bar on stderr, redrawn in place, that covers a whole command: its own steps
// (decoding, saving) set the bar directly, the engine's progress fills the span given to it.
// The bar never moves backwards.
class TerminalProgressBar : public ProgressReceiver {
  public:
    ~TerminalProgressBar() override;
    // The engine's 0..1 is drawn between `from` and `to`.
    void setEngineSpan(float from, float to);
    void updateProgressFromEngine(float fraction) override;
    void show(float fraction);

  private:
    std::mutex mutex_;  // decoding threads report too
    float engineFrom_ = 0, engineTo_ = 1;
    int shownPercent_ = -1;
};

// Ends the bar's line when one is on screen, so that a message printed next starts a line of
// its own.
void closeProgressLine();

// A progress bar when stderr is a terminal; nullptr otherwise.
std::unique_ptr<TerminalProgressBar> progressBarForTerminal();

// One warning line on stderr when the pictures carry different orientation tags; the first
// picture's tag is the one used.
void warnAboutMixedOrientations(const std::vector<std::string>& paths,
                                const std::vector<ImageOrientation>& orientations);

// bar->show(fraction) when there is a bar.
inline void showProgress(const std::unique_ptr<TerminalProgressBar>& bar, float fraction) {
    if (bar) {
        bar->show(fraction);
    }
}

}  // namespace nembrix::cli
