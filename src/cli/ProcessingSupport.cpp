/*
 * Gives the picture commands their shared size reduction, signal handling and progress display.
 * Signals and commands meet in one atomic state: it leaves kRunning for either kInterrupted or
 * kCommitted, whichever is claimed first, and compare-and-exchange decides the race. A living
 * InterruptGuard publishes its stop function for the handler to call. Progress flows from the
 * engine through InterruptibleProgress to the bar, which maps it into its span and draws on
 * stderr.
 */
#include "cli/ProcessingSupport.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"

namespace nembrix::cli {

namespace {

// What the signal handler may touch: the command's state and the stop function of the guard.
enum State : int { kRunning, kInterrupted, kCommitted };
// No function here leaves kInterrupted, so a stop holds for the rest of the run.
std::atomic<int> state{kRunning};
// Points into the living InterruptGuard and owns nothing. There is room for one guard at a time: a
// second replaces the first, and the end of either clears the slot.
std::atomic<std::function<void()>*> stopFunction{nullptr};

// True while a bar's line waits for its end.
std::atomic<bool> progressLineOpen{false};
std::atomic<bool> barsHidden{false};

// False until a command takes signals over with catchInterrupts().
std::atomic<bool> signalsTakenOver{false};

// Before takeover the process ends here. Afterwards the first signal changes the state and calls
// the stop function; a repeated one finds the state changed and does nothing.
void onInterrupt(int) {
    if (!signalsTakenOver.load()) {
        // Only what is safe in a signal handler: one write and _exit.
        static constexpr char kStopped[] = "\nnembrix: stopped\n";
        [[maybe_unused]] const auto written =
            ::write(STDERR_FILENO, kStopped, sizeof(kStopped) - 1);
        ::_exit(5);
    }
    int expected = kRunning;
    if (state.compare_exchange_strong(expected, kInterrupted)) {
        if (auto* stop = stopFunction.load()) {
            (*stop)();
        }
    }
}

}  // namespace

// For example, 4032x3024 becomes 2016x1512, still too wide, and then 1008x756. `scale` only
// records whether anything was halved.
cv::Mat reduceToCapturedSize(const cv::Mat& colour) {
    double width = colour.cols, height = colour.rows;
    double scale = 1;
    while (width > kMaxCapturedSide) {
        scale /= 2, width /= 2, height /= 2;
    }
    while (height > kMaxCapturedSide) {
        scale /= 2, width /= 2, height /= 2;
    }
    if (scale == 1) {
        return colour;
    }
    ESLog("processCapturedImage: rescaling image to %f x %f pixels", width, height);
    cv::Mat reduced;
    // Fractions are cut off, and a very thin picture keeps at least one pixel: 5000x1 is halved to
    // 1250x0.25 and becomes 1250x1.
    const cv::Size size(std::max(1, static_cast<int>(width)),
                        std::max(1, static_cast<int>(height)));
    // Area averaging takes in all the source pixels under each result pixel, which limits moire
    // when shrinking.
    cv::resize(colour, reduced, size, 0, 0, cv::INTER_AREA);
    return reduced;
}

// The resized matrix carries neither tag nor metadata, so both are attached again from the source
// picture.
Picture rescaleCapturedPicture(const Picture& picture) {
    const cv::Mat colour = picture.pixels().channels() == 4 ? picture.pixels() : picture.CVMat();
    return Picture(reduceToCapturedSize(colour), picture.imageOrientation())
        .withMetadata(picture.metadata());
}

void catchInterruptsFromStart() {
    catchInterrupts();
    // Must follow catchInterrupts(), which sets this flag to true; cleared earlier, it would be
    // set again.
    signalsTakenOver = false;
}

void catchInterrupts() {
    signalsTakenOver = true;
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // Lets the system resume restartable calls, so that reads and writes under way need not handle
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return state.load() == kInterrupted;
}

bool commitToFinishing() {
    int expected = kRunning;
    // A failed exchange puts the actual state into `expected`, so a second commit still returns
    // true and only an interrupted command gets false.
    return state.compare_exchange_strong(expected, kCommitted) || expected == kCommitted;
}

void startNextJob() {
    int expected = kCommitted;
    state.compare_exchange_strong(expected, kRunning);
}

void pauseAt(const char* moment) {
    const char* wanted = std::getenv("NEMBRIX_PAUSE_AT");
    if (wanted == nullptr || std::strcmp(wanted, moment) != 0) {
        return;
    }
    std::fprintf(stderr, "nembrix: paused at %s\n", moment);
    std::fflush(stderr);
    while (!interrupted()) {
        ::usleep(1000);
    }
}

InterruptGuard::InterruptGuard(std::function<void()> stop) : stop_(std::move(stop)) {
    // Published before the check: in the opposite order a signal arriving between the two would
    // never reach `stop_`. A signal just after this line can call it twice, so it must bear
    // repetition.
    stopFunction.store(&stop_);
    if (interrupted()) {
        stop_();
    }
}

InterruptGuard::~InterruptGuard() {
    // Runs before the member `stop_` is destroyed, so the slot doesn't keep pointing at a dead
    // function.
    stopFunction.store(nullptr);
}

void InterruptibleProgress::updateProgressFromEngine(float fraction) {
    // The exchange lets one report alone pause, even when several threads report at once.
    if (!reported_.exchange(true)) {
        pauseAt("engine");
    }
    if (next_) {
        next_->updateProgressFromEngine(fraction);
    }
}

void warnAboutMixedOrientations(const std::vector<std::string>& paths,
                                const std::vector<ImageOrientation>& orientations) {
    // With no orientations the lambda never runs, so front() isn't called on an empty vector.
    if (std::all_of(orientations.begin(), orientations.end(),
                    [&](ImageOrientation o) { return o == orientations.front(); })) {
        return;
    }
    std::string named;
    for (size_t i = 0; i < paths.size() && i < orientations.size(); ++i) {
        named += (i ? ", " : "") + paths[i] + " " + imageOrientationName(orientations[i]);
    }
    std::fprintf(stderr,
                 "nembrix: warning: the pictures carry different orientation tags (%s); the "
                 "first picture's is used\n",
                 named.c_str());
}

void TerminalProgressBar::setEngineSpan(float from, float to) {
    std::lock_guard lock(mutex_);
    engineFrom_ = from;
    engineTo_ = to;
}

void TerminalProgressBar::updateProgressFromEngine(float fraction) {
    float from = 0, to = 1;
    {
        // The lock is released before show(), which takes the same non-recursive mutex and would
        // otherwise deadlock.
        std::lock_guard lock(mutex_);
        from = engineFrom_;
        to = engineTo_;
    }
    // With a span of 0.2 to 0.9, an engine fraction of 0.5 is shown as 0.55.
    show(from + (to - from) * std::clamp(fraction, 0.0f, 1.0f));
}

void TerminalProgressBar::show(float fraction) {
    constexpr int kWidth = 40;
    const int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100 + 0.5f);
    std::lock_guard lock(mutex_);
    // Skips repeated percentages as well as lower ones; shownPercent_ starts at -1, so 0% is still
    // drawn.
    if (percent <= shownPercent_) {
        return;
    }
    shownPercent_ = percent;
    // At 55% this gives 22 of the 40 places; padding to a fixed width lets each redraw cover the
    // last.
    std::string bar(static_cast<size_t>(percent * kWidth / 100), '#');
    bar.resize(kWidth, ' ');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
    progressLineOpen = true;
}

void closeProgressLine() {
    // The exchange ends the line once, even if a message closes it before the bar's destructor
    // does.
    if (progressLineOpen.exchange(false)) {
        std::fputc('\n', stderr);
    }
}

TerminalProgressBar::~TerminalProgressBar() {
    closeProgressLine();
}

void hideProgressBars() {
    barsHidden = true;
}

std::unique_ptr<TerminalProgressBar> progressBarForTerminal() {
    if (barsHidden || !::isatty(STDERR_FILENO)) {
        return nullptr;
    }
    return std::make_unique<TerminalProgressBar>();
}

}  // namespace nembrix::cli
