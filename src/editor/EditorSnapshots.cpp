#include "editor/EditorSnapshots.h"

#include "editor/EditorSnapshotScene.h"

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

using Scene = EditorSnapshotScene;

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

// In touch-up mode with the brush of `segment` chosen: half a stroke, the finger still down, and
// the brush button pressed again by the other hand, so the callout comes back.
bool writeTouchUpStroke(Scene& scene, int segment, const std::string& path) {
    auto editor = scene.showEditor();
    editor->onTouchup();
    scene.settle(1.2);
    const Rect canvas = editor->imageView()->frame();
    editor->segmentedControl()->setSelectedSegmentIndex(segment);
    editor->onBrushSelected();
    // The callout's picture is made on the set's queue.
    scene.settle(0);
    const Point start{canvas.minX() + 40, canvas.midY() - 40};
    scene.window().touchDown(7, start);
    for (int step = 1; step <= 8; ++step)
        scene.window().touchMove(7, {start.x + step * 18, start.y + step * 9});
    editor->onTouchupInside();
    RunLoop::main().advance(0.35);
    const bool written = scene.write(path);
    scene.window().touchCancel(7);
    return written;
}

// The second picture's brush.
bool touchUpSnapshot(const std::string& path) {
    Scene scene;
    return scene.processSample(true) && writeTouchUpStroke(scene, 1, path);
}

// A set of four, picture 3's brush.
bool touchUpFourSnapshot(const std::string& path) {
    Scene scene;
    return scene.processSampleOf(4) && writeTouchUpStroke(scene, 2, path);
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
    catalogue.add("editor-touch-up-four", touchUpFourSnapshot);
}

}  // namespace nembrix
