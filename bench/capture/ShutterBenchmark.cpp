// Main-thread time from the shutter to the next step's bubble for a 2000x1500 camera picture.
// The decoding and reduction run on the camera thread; what is timed is the processor time of
// the main thread only (the request, storing the picture, the ghost and the bubble), so waiting
// for the camera thread does not count. Elapsed time from tap to bubble is reported beside it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>

#include "BenchSupport.h"
#include "capture/ESAppGratisFeatureEnabler.h"
#include "capture/ESCameraCaptureViewController.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/devices/CameraSources.h"

using namespace nembrix;

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_ShutterToNextBubble(benchmark::State& state) {
    silenceLog();
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    const std::string home =
        (std::filesystem::temp_directory_path() / "nembrix-bench-capture").string();
    std::filesystem::create_directories(home);
    cv::Mat rgba = loadSampleScaled("street/1.jpg", {2000, 1500});
    const Bytes jpeg = encodeJpeg(rgba, ImageOrientationRight, 95);

    auto camera = std::make_shared<ScriptedFrameSource>();
    CaptureDevice::setDefaultDevice(
        std::make_shared<CaptureDevice>("bench", CameraCapabilities{}, camera));
    ESImageDatabase store(home);
    ESCapturedImageSet set(&store, home);
    auto promotion = ESAppGratisFeatureEnabler::create("");
    auto window = View::create<Window>(Rect{0, 0, 320, 568});
    Application::shared().setWindow(window);
    auto screen = std::make_shared<ESCameraCaptureViewController>(&set, &store, promotion.get());
    window->setRootViewController(screen);
    RunLoop::main().advance(1);
    screen->infoOverlayView()->hideInfoOverlay(false, nullptr);
    auto shutter = screen->button("capture");

    double elapsedTotal = 0;
    for (auto _ : state) {
        camera->queueStill(jpeg);
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = threadSeconds();
        shutter->sendActionsForControlEvents(ControlEventTouchUpInside);
        const bool stored =
            RunLoop::main().runUntil([&] { return screen->capturedCount() == 1; }, 30);
        const double mainThread = threadSeconds() - start;
        elapsedTotal +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (!stored || screen->bubble()->label()->text().rfind("Step 2", 0) != 0) {
            state.SkipWithError("the picture did not reach the next step");
            break;
        }
        state.SetIterationTime(mainThread);
        // Back to the first step for the next shot (not timed).
        set.clear();
        screen->numOfCapturedImagesChangedTo(0);
        RunLoop::main().advance(1);
    }
    state.counters["elapsed_ms"] =
        benchmark::Counter(elapsedTotal * 1000, benchmark::Counter::kAvgIterations);
    window->setRootViewController(nullptr);
    screen.reset();
    RunLoop::main().advance(1);
    CaptureDevice::setDefaultDevice(nullptr);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_ShutterToNextBubble)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
