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

void TerminalProgressBar::updateProgressFromEngine(float fraction) {
    constexpr int kWidth = 40;
    const float clamped = std::clamp(fraction, 0.0f, 1.0f);
    const int filled = static_cast<int>(std::lround(clamped * kWidth));
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kWidth, ' ');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(clamped * 100 + 0.5f));
    std::fflush(stderr);
    drawn_ = true;
}

TerminalProgressBar::~TerminalProgressBar() {
    if (drawn_) {
        std::fputc('\n', stderr);
    }
}

std::unique_ptr<TerminalProgressBar> progressBarForTerminal(bool quiet) {
    if (quiet || !::isatty(STDERR_FILENO)) {
        return nullptr;
    }
    return std::make_unique<TerminalProgressBar>();
}

}  // namespace nembrix::cli
