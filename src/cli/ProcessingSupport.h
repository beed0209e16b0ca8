#pragma once

#include <atomic>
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

// Ctrl-C and SIGTERM for a command that makes something (add, open, compose). Once
// catchInterrupts() has run, a signal is never lost: it is remembered for the rest of the run
// (interrupted()) and asks the work under way to stop (the InterruptGuard's function). The
// command checks interrupted() between its steps and ends with exit 5, keeping nothing it made.
// Its last step is preceded by commitToFinishing(): from then on a signal no longer stops it, so
// the files it writes are never cut short and what it reports is what happened.
//
// Before a command takes signals over, catchInterruptsFromStart() (the first thing the program
// does) ends the program at once with exit 5 and "stopped" on a signal: nothing has been made yet,
// or the command makes nothing worth finishing.
//
// NEMBRIX_PAUSE_AT=MOMENT (launch, start, decoding, engine, saving) makes the program stop at
// that moment ("launch": as soon as signals are caught, before the arguments are read),
// say "nembrix: paused at MOMENT" on stderr and wait there for a signal; for testing a signal at
// a known moment.
void catchInterrupts();
void catchInterruptsFromStart();
// True when the command may still be stopped and a signal has arrived.
bool interrupted();
// False when a signal came first: the command must then end as stopped.
bool commitToFinishing();
// After one job of several finished whole: the next may be stopped again (a signal that came
// meanwhile is kept, and interrupted() says so).
void startNextJob();
// Waits for a signal when NEMBRIX_PAUSE_AT names `moment` (see above); returns at once otherwise.
void pauseAt(const char* moment);

// While it lives, a signal calls `stop` (at once when one has already arrived), so a running
// job ends early. `stop` must only set an atomic flag.
class InterruptGuard {
  public:
    explicit InterruptGuard(std::function<void()> stop);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once a signal arrived.
    static bool interrupted() { return cli::interrupted(); }

  private:
    std::function<void()> stop_;
};

// Passes the engine's progress on, and pauses at the "engine" moment on its first report.
class InterruptibleProgress : public ProgressReceiver {
  public:
    explicit InterruptibleProgress(ProgressReceiver* next) : next_(next) {}
    void updateProgressFromEngine(float fraction) override;

  private:
    ProgressReceiver* next_;
    std::atomic<bool> reported_{false};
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

// A progress bar when stderr is a terminal and bars are not hidden; nullptr otherwise.
std::unique_ptr<TerminalProgressBar> progressBarForTerminal();
// --quiet: no progress bar, terminal or not.
void hideProgressBars();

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
