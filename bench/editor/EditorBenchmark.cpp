// The editing screens' costs, each against the render it contains, measured in the same run:
//  - a stroke from the finger's lift to the new picture shown (blend into the mask, render of
//    what the stroke changed, the set's effect, conversion for the screen) against a whole render
//    (limit 1.5x);
//  - the editor's first frame after the processing screen goes (limit 2 renders);
//  - one preview of the effects strip, per offered effect (limit 30 ms);
//  - the longest the main loop is kept busy during a processing run (limit 50 ms).
// Pictures: the street sample scaled to 2000x1500. Ratios are counters of one benchmark, so
// both sides see the same machine load.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "app/ScreenFonts.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESEffectsView.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "editor/ESPaintableImageView.h"
#include "effects/ESEffectsQueue.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/FrameScheduler.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace nembrix {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 2000, kHeight = 1500;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Mean times per iteration and their ratio, as counters "render_ms", "NAME_ms" and
// "NAME_per_render".
void reportAgainstRender(benchmark::State& state, double renderMs, const std::string& name,
                         double measuredMs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["render_ms"] = renderMs / n;
    state.counters[name + "_ms"] = measuredMs / n;
    state.counters[name + "_per_render"] = measuredMs / renderMs;
}

// A scratch documents directory with a store and an image set holding the captured street
// sample (temporary files written); removed at exit.
struct Bench {
    Bench() {
        silenceLog();
        // The allocator is left as the application leaves it (untuned): the figures are the
        // application's own.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nembrix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::exit(1);
        directory = pattern;
        store = std::make_unique<ESImageDatabase>(directory);
        set = std::make_unique<ESCapturedImageSet>(store.get(), directory);
    }
    ~Bench() {
        set.reset();
        std::filesystem::remove_all(directory);
    }

    void capture() {
        for (auto [name, slot] : {std::pair{"1.jpg", 1}, {"2.jpg", 2}, {"back.jpg", 3}}) {
            auto image = ESCapturedImage::initWithUIImage(
                Picture(loadSampleScaled(std::string("street/") + name, {kWidth, kHeight}), 0));
            slot == 1   ? set->setImage1(image)
            : slot == 2 ? set->setImage2(image)
                        : set->setImageBack(image);
        }
        if (!set->writeTemporaryFiles())
            std::exit(1);
    }

    void processAndRender() {
        capture();
        if (!set->process(-1, nullptr))
            std::exit(1);
        set->renderWithMask(set->getFinalMask());
    }

    std::string directory;
    std::unique_ptr<ESImageDatabase> store;
    std::unique_ptr<ESCapturedImageSet> set;
    // The processed set's final mask (the editor empties the set's own when it shows it).
    cv::Mat finalMask;
};

Bench& processedBench() {
    static Bench* bench = [] {
        auto* b = new Bench;
        b->processAndRender();
        b->finalMask = b->set->getFinalMask().clone();
        // The effect the strokes' pictures get.
        b->set->effectsQueue()->setFilterByType(48);
        b->set->effectsQueue()->setFilterValue(10);
        return b;
    }();
    return *bench;
}

void BM_StrokeLiftAgainstRender(benchmark::State& state) {
    Bench& bench = processedBench();
    ESCapturedImageSet& set = *bench.set;
    const cv::Mat mask = bench.finalMask;
    // The engine crops the aligned pictures a little: the mask's size is the picture's.
    const Size size{double(mask.cols), double(mask.rows)};
    auto window = View::create<Window>(Rect{{0, 0}, size});
    auto view = View::create<ESPaintableImageView>(Rect{{0, 0}, size}, &set);
    window->addSubview(view);
    view->setMask(&mask);
    view->initContextWithSize(size, 0, false);
    view->setPicture(set.getFinalImageFiltered());
    view->setPaintingEnabled(true);
    view->setColor({1, 0, 0, 1});
    view->setInvertedPainting(true);
    double renderMs = 0, liftMs = 0;
    int row = 100;
    for (auto _ : state) {
        // The reference is a whole render: the engine redoes only what a mask's change reaches,
        // so it renders the current mask's inverse (a change everywhere). The current mask is then
        // rendered again, unmeasured, as the screen shows it before the stroke.
        const cv::Mat current = view->getMask().pixels().clone();
        const cv::Mat inverse = 255 - current;
        auto start = Clock::now();
        set.renderWithMask(inverse);
        renderMs += millisecondsSince(start);
        set.renderWithMask(current);

        row = row >= mask.rows - 100 ? 100 : row + 40;
        window->touchDown(1, {100, double(row)});
        for (double x = 300; x <= 1900; x += 200)
            window->touchMove(1, {x, double(row)});
        start = Clock::now();
        window->touchUp(1, {1900, double(row)});
        if (!view->isApplying()) {
            state.SkipWithError("the stroke was not applied");
            break;
        }
        RunLoop::main().runUntil([&] { return !view->isApplying(); }, 60);
        liftMs += millisecondsSince(start);
    }
    reportAgainstRender(state, renderMs, "lift", liftMs);
}
BENCHMARK(BM_StrokeLiftAgainstRender)->Unit(benchmark::kMillisecond)->Iterations(8);

// The editor shown after the processing screen goes: its appearance (canvas, mask, picture) and
// the first frame drawn at the phone's size.
void BM_EditorFirstFrameAgainstRender(benchmark::State& state) {
    Bench& bench = processedBench();
    ESCapturedImageSet& set = *bench.set;
    const cv::Mat mask = bench.finalMask;
    Application::reset();
    Screen::main() = Screen{};
    double renderMs = 0, frameMs = 0;
    const cv::Mat inverse = 255 - mask;
    for (auto _ : state) {
        // A whole render (the inverse mask changes everywhere), then the set's own, unmeasured.
        auto start = Clock::now();
        set.renderWithMask(inverse);
        renderMs += millisecondsSince(start);
        set.renderWithMask(mask);
        set.getFinalMask() = mask.clone();
        set.getFinalImageFiltered();

        auto editor = std::make_shared<ESImageEditor>(&set, bench.store.get());
        auto navigation = std::make_shared<NavigationController>(editor);
        navigation->pushViewController(std::make_shared<ViewController>(), false);
        navigation->view();
        navigation->beginAppearance(false);
        navigation->endAppearance(false);
        BitmapRenderer renderer(Screen::main().size, Screen::main().scale);
        start = Clock::now();
        navigation->popViewController(false);
        renderer.render(*navigation->view());
        frameMs += millisecondsSince(start);
        // Dropped without disappearing, so the set keeps its result for the next round.
    }
    reportAgainstRender(state, renderMs, "frame", frameMs);
}
BENCHMARK(BM_EditorFirstFrameAgainstRender)->Unit(benchmark::kMillisecond)->Iterations(5);

// One preview as the strip makes it: the source scaled to cover an 86-point cell at scale 2,
// a fresh holder with the effect at its default, the conversion for the cell.
void BM_EffectStripPreview(benchmark::State& state) {
    silenceLog();
    const EffectType code = offeredEffects()[state.range(0)];
    static const Picture source = [] {
        ESEffectsView picker;
        picker.setProcessedImage(Picture(loadSampleScaled("street/1.jpg", {kWidth, kHeight}), 0));
        return *picker.processedImageScaled();
    }();
    for (auto _ : state) {
        ESEffectsQueue holder;
        holder.setFilterByType(code);
        float min = 0, max = 0, def = 0;
        if (ESEffectsQueue::getFilterSliderValues(code, min, max, def))
            holder.setFilterValue(def);
        benchmark::DoNotOptimize(Image::fromPicture(holder.processImage(source)));
    }
    state.SetLabel(ESEffectsQueue::getFilterName(code));
}
BENCHMARK(BM_EffectStripPreview)->DenseRange(0, 23)->Unit(benchmark::kMillisecond);

// What the application has done before any set is processed: its artwork decoded by the thread
// it starts for that, frames drawn by the window's renderer (the camera screen), so the
// renderer's pixels are in memory, and the screens' fonts prepared in the turns after the first.
void prepareAsTheApplicationAtStart(BitmapRenderer& renderer) {
    Image::preloadArtwork();
    auto label = View::create<Label>(Rect{0, 0, 200, 40});
    label->setText("Processing");
    renderer.render(*label);
    prepareScreenFonts(renderer.context().scale());
}

// The processor time the calling thread has had: a turn much longer than its share of it waited
// for a processor (another program's work ran) rather than worked.
double mainThreadProcessorMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A whole processing run through the processing screen to the editor, with the main loop turned
// as the desktop window turns it: work handed to the main thread, animations and timers, and a
// frame drawn whenever the window's scheduler says one is due (the spinner turns, screens slide).
// The longest single turn, drawing included, is the worst stall a user could feel. The window's
// renderer is made once, as the desktop window keeps one.
void BM_MainLoopStallDuringProcessing(benchmark::State& state) {
    BitmapRenderer renderer(Screen{}.size, Screen{}.scale);
    prepareAsTheApplicationAtStart(renderer);
    double longestMs = 0, longestDrawingMs = 0, longestOnProcessorMs = 0, runMs = 0;
    int frames = 0;
    const char* longestTurn = "";
    for (auto _ : state) {
        Bench bench;
        bench.capture();
        Application::reset();
        Screen::main() = Screen{};
        auto window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        auto camera = std::make_shared<ViewController>();
        window->setRootViewController(camera);
        auto editor = std::make_shared<ESImageEditor>(bench.set.get(), bench.store.get());
        auto processing = std::make_shared<ESImageProcessingController>(bench.set.get());
        processing->editor = editor;
        auto navigation = std::make_shared<NavigationController>(editor);
        navigation->pushViewController(processing, false);

        FrameScheduler scheduler;
        RunLoop& loop = RunLoop::main();
        // One turn: its work, then a frame if one is due, timed together.
        auto turn = [&](const char* what, auto&& work) {
            const auto start = Clock::now();
            const double processorStart = mainThreadProcessorMs();
            work();
            double drawingMs = 0;
            const bool animating = treeShowsAnimation(*window);
            if (scheduler.shouldDraw(loop.now(), View::displayChangeCount(), animating)) {
                const auto drawStart = Clock::now();
                renderer.render(*window);
                scheduler.drew(loop.now(), View::displayChangeCount(), animating);
                drawingMs = millisecondsSince(drawStart);
                ++frames;
            }
            if (const double ms = millisecondsSince(start); ms > longestMs) {
                longestMs = ms;
                longestDrawingMs = drawingMs;
                longestOnProcessorMs = mainThreadProcessorMs() - processorStart;
                longestTurn = what;
            }
        };

        const auto runStart = Clock::now();
        turn("presentation", [&] { camera->presentViewController(navigation, false); });
        while (navigation->topViewController() != editor.get() || bench.set->queue().isBusy()) {
            int ran = 0;
            turn("work handed to the main thread", [&] { ran = loop.drainDispatched(); });
            if (ran > 0)
                continue;
            // Nothing handed over: wait a little for the queue (work handed over meanwhile runs in
            // this wait, with at most a millisecond of idling), then let one frame's time pass on
            // the virtual clock so that animations and delayed calls run.
            turn("work handed over while waiting",
                 [&] { loop.runUntil([&] { return false; }, 0.001); });
            turn("a frame of animations and timers",
                 [&] { loop.advance(FrameScheduler::kFrameInterval); });
            if (millisecondsSince(runStart) > 120000) {
                state.SkipWithError("the run did not end");
                break;
            }
        }
        // The editor's appearance and the frames of its first moments.
        for (int i = 0; i < 10; ++i)
            turn("the editor's first moments", [&] {
                loop.drainDispatched();
                loop.advance(FrameScheduler::kFrameInterval);
            });
        runMs += millisecondsSince(runStart);
        window->setRootViewController(nullptr);
        Application::reset();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["of_which_drawing_ms"] = longestDrawingMs;
    state.counters["of_which_on_processor_ms"] = longestOnProcessorMs;
    state.counters["frames_per_run"] = frames / runs;
    state.counters["run_ms"] = runMs / runs;
    state.SetLabel(std::string("longest: ") + longestTurn);
}
BENCHMARK(BM_MainLoopStallDuringProcessing)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace nembrix
