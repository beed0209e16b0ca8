#include "editor/EditorSnapshots.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "editor/ESImageSelector.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"
#include "widgets/ESSegmentedControl.h"
#include "widgets/ESTheme.h"
#include "widgets/SnapshotCatalogue.h"

namespace nembrix {

namespace {

// One of the bundled sample pictures.
std::string samplePath(const std::string& name) {
    return joinPath(joinPath(sampleDirectory(), "plant-aloe"), name);
}

// A sample picture at half size, with its own orientation tag: plenty for a 640-pixel-wide screen,
// and quick to process.
std::optional<Picture> halfSample(const std::string& name) {
    auto full = readJpegFile(samplePath(name));
    if (!full) {
        ESLog("snapshot: sample %s is missing", samplePath(name).c_str());
        noteMissingResource("samples/plant-aloe/" + name);
        return std::nullopt;
    }
    cv::Mat half;
    cv::resize(full->pixels(), half, {full->pixelWidth() / 2, full->pixelHeight() / 2}, 0, 0,
               cv::INTER_AREA);
    return Picture(half, full->imageOrientation());
}

// Everything a snapshot of the editing screens needs, in a scratch documents directory that is
// removed afterwards: a store, an image set holding the processed sample, a phone-sized window.
class Scene {
  public:
    Scene()
        : directory_(makeScratchDirectory()),
          userDefaults_(joinPath(directory_, "settings.json")),
          store_(directory_, &userDefaults_),
          set_(&store_, directory_) {
        Application::reset();
        Screen::main() = Screen{};
        applyTheme();
        window_ = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window_);
        Application::shared().setStatusBarHidden(false);
    }
    ~Scene() {
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
        window_->setRootViewController(nullptr);
        navigation_.reset();
        window_.reset();
        Application::reset();
        ESEffectsView::finishPreviews();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    ESCapturedImageSet& set() { return set_; }
    Window& window() { return *window_; }

    // Captures the sample and processes it as the processing screen does.
    bool processSample(bool withBackground) {
        auto one = halfSample("1.jpg"), two = halfSample("2.jpg");
        auto back = withBackground ? halfSample("back.jpg") : std::nullopt;
        if (!one || !two || (withBackground && !back))
            return false;
        set_.setImage1(ESCapturedImage::initWithUIImage(one));
        set_.setImage2(ESCapturedImage::initWithUIImage(two));
        if (back)
            set_.setImageBack(ESCapturedImage::initWithUIImage(back));
        set_.storeCapturedOrientation(one->imageOrientation());
        bool ok = false;
        set_.queue().sync([&] {
            ok = set_.process(-1, nullptr);
            if (ok && !withBackground)
                set_.selectOptionMask1();
            if (ok)
                set_.renderWithMask(set_.getFinalMask());
        });
        if (!ok)
            ESLog("snapshot: the sample could not be processed");
        return ok;
    }

    // The editor showing the processed sample, as after the processing screen.
    std::shared_ptr<ESImageEditor> showEditor() {
        auto editor = std::make_shared<ESImageEditor>(&set_, &store_);
        navigation_ = std::make_shared<NavigationController>(editor);
        window_->setRootViewController(navigation_);
        settle();
        return editor;
    }

    void show(ViewControllerPtr screen) {
        navigation_ = std::make_shared<NavigationController>(std::move(screen));
        window_->setRootViewController(navigation_);
        settle();
    }

    // Lets handed-over work and animations finish, and lays the screen out as a frame would.
    void settle(double seconds = 1.0) {
        RunLoop::main().runUntil([&] { return !set_.queue().isBusy(); }, 120);
        RunLoop::main().drainDispatched();
        RunLoop::main().advance(seconds);
        window_->layoutIfNeeded();
    }

    bool write(const std::string& path) { return writeSnapshotPng(*window_, 2, path); }

  private:
    static std::string makeScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nembrix-snapshot-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ESLog("snapshot: no scratch directory");
        return pattern;
    }

    std::string directory_;
    Settings userDefaults_;
    ESImageDatabase store_;
    ESCapturedImageSet set_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<NavigationController> navigation_;
};

bool processingSnapshot(const std::string& path) {
    Scene scene;
    auto screen = std::make_shared<ESImageProcessingController>(&scene.set());
    // Shown without its run, so the band stays where this puts it.
    scene.window().addSubview(screen->view());
    screen->viewWillAppear(false);
    screen->doUpdateProgress(0.45f);
    RunLoop::main().advance(0.35);
    return scene.write(path);
}

bool optionSelectorSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(false))
        return false;
    scene.show(std::make_shared<ESImageSelector>(&scene.set()));
    return scene.write(path);
}

bool editorSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(true))
        return false;
    scene.showEditor();
    return scene.write(path);
}

bool touchUpSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(true))
        return false;
    auto editor = scene.showEditor();
    editor->onTouchup();
    scene.settle(1.2);
    // Half a stroke with the second picture's brush, the finger still down.
    const Rect canvas = editor->imageView()->frame();
    editor->segmentedControl()->setSelectedSegmentIndex(1);
    editor->onBrushSelected();
    const Point start{canvas.minX() + 40, canvas.midY() - 40};
    scene.window().touchDown(7, start);
    for (int step = 1; step <= 8; ++step)
        scene.window().touchMove(7, {start.x + step * 18, start.y + step * 9});
    // The other hand presses the brush button again: the callout comes back.
    editor->onTouchupInside();
    RunLoop::main().advance(0.35);
    const bool written = scene.write(path);
    scene.window().touchCancel(7);
    return written;
}

bool effectsSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(true))
        return false;
    auto editor = scene.showEditor();
    editor->onEffects();
    const auto offered = offeredEffects();
    const int posterize =
        static_cast<int>(std::find(offered.begin(), offered.end(), 48) - offered.begin());
    // The user scrolls the strip to it and taps it.
    editor->effectsView()->collectionView()->scrollToItem(
        posterize, ScrollPosition::CenteredHorizontally, false);
    editor->effectsView()->collectionView()->layoutIfNeeded();
    editor->effectsView()->selectItem(posterize);
    RunLoop::main().runUntil([&] { return editor->effectsView()->pendingPreviews() == 0; }, 120);
    scene.settle();
    return scene.write(path);
}

bool landscapeSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(true))
        return false;
    scene.showEditor();
    Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeLeft);
    scene.settle();
    return scene.write(path);
}

// Effects mode entered in portrait, then the device turned: the picker stays docked.
bool effectsLandscapeSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(true))
        return false;
    auto editor = scene.showEditor();
    editor->onEffects();
    scene.settle();
    Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeLeft);
    RunLoop::main().runUntil([&] { return editor->effectsView()->pendingPreviews() == 0; }, 120);
    scene.settle();
    return scene.write(path);
}

// The device turned while a portrait-only screen (the camera) was in front; the editor then
// shown over it appears turned at once.
bool editorAfterTurnSnapshot(const std::string& path) {
    Scene scene;
    if (!scene.processSample(true))
        return false;
    auto camera = std::make_shared<ViewController>();
    scene.window().setRootViewController(camera);
    Application::shared().setDeviceOrientation(DeviceOrientationLandscapeRight);
    scene.settle();
    auto editor = std::make_shared<ESImageEditor>(&scene.set());
    camera->presentViewController(std::make_shared<NavigationController>(editor), false);
    scene.settle();
    return scene.write(path);
}

}  // namespace

void addEditorSnapshots(SnapshotCatalogue& catalogue) {
    catalogue.add("processing", processingSnapshot);
    catalogue.add("option-selector", optionSelectorSnapshot);
    catalogue.add("editor", editorSnapshot);
    catalogue.add("editor-touch-up", touchUpSnapshot);
    catalogue.add("editor-effects", effectsSnapshot);
    catalogue.add("editor-landscape", landscapeSnapshot);
    catalogue.add("editor-effects-landscape", effectsLandscapeSnapshot);
    catalogue.add("editor-landscape-after-turn", editorAfterTurnSnapshot);
}

}  // namespace nembrix
