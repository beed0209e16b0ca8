#include "cli/ProcessingSupport.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"

namespace nembrix::cli {

namespace {

// What the signal handler may touch: a flag and the stop function installed by the guard.
std::atomic<bool> signalled{false};
std::function<void()>* stopFunction = nullptr;

// True while a bar's line waits for its end.
std::atomic<bool> progressLineOpen{false};

void onInterrupt(int) {
    signalled.store(true);
    if (stopFunction) {
        (*stopFunction)();
    }
}

}  // namespace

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
    const cv::Size size(std::max(1, static_cast<int>(width)),
                        std::max(1, static_cast<int>(height)));
    cv::resize(colour, reduced, size, 0, 0, cv::INTER_AREA);
    return reduced;
}

Picture rescaleCapturedPicture(const Picture& picture) {
    const cv::Mat colour = picture.pixels().channels() == 4 ? picture.pixels() : picture.CVMat();
    return Picture(reduceToCapturedSize(colour), picture.imageOrientation());
}

InterruptGuard::InterruptGuard(std::function<void()> stop) {
    signalled.store(false);
    static std::function<void()> installed;
    installed = std::move(stop);
    stopFunction = &installed;
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    stopFunction = nullptr;
}

bool InterruptGuard::interrupted() {
    return signalled.load();
}

void warnAboutMixedOrientations(const std::vector<std::string>& paths,
                                const std::vector<ImageOrientation>& orientations) {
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
        std::lock_guard lock(mutex_);
        from = engineFrom_;
        to = engineTo_;
    }
    show(from + (to - from) * std::clamp(fraction, 0.0f, 1.0f));
}

void TerminalProgressBar::show(float fraction) {
    constexpr int kWidth = 40;
    const int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100 + 0.5f);
    std::lock_guard lock(mutex_);
    if (percent <= shownPercent_) {
        return;
    }
    shownPercent_ = percent;
    std::string bar(static_cast<size_t>(percent * kWidth / 100), '#');
    bar.resize(kWidth, ' ');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
    progressLineOpen = true;
}

void closeProgressLine() {
    if (progressLineOpen.exchange(false)) {
        std::fputc('\n', stderr);
    }
}

TerminalProgressBar::~TerminalProgressBar() {
    closeProgressLine();
}

std::unique_ptr<TerminalProgressBar> progressBarForTerminal() {
    if (!::isatty(STDERR_FILENO)) {
        return nullptr;
    }
    return std::make_unique<TerminalProgressBar>();
}

}  // namespace nembrix::cli
