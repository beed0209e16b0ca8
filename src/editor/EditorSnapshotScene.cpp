/*
 * Builds a throwaway setting for headless pictures of the editing screens: a store and an image
 * set in a temporary directory, and a window on freshly reset application and screen state.
 * Callers first fill the set through one of the sample loaders, which run the processing on the
 * set's queue, then show a screen and write the window out. Showing ends in settle, so handed-over
 * work is done before the picture is taken. The application and screen state is shared by all
 * scenes, so only one should be alive at a time.
 */
#include "editor/EditorSnapshotScene.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Resources.h"
#include "editor/ESEffectsView.h"
#include "editor/ESImageEditor.h"
#include "editor/LayeredRender.h"
#include "imageio/JpegCodec.h"
#include "platform/Application.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "widgets/ESTheme.h"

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
    // Integer division drops an odd last pixel, so a width of 1001 becomes 500. Resizing turns
    // nothing, so the original orientation tag still holds for the smaller copy.
    cv::resize(full->pixels(), half, {full->pixelWidth() / 2, full->pixelHeight() / 2}, 0, 0,
               cv::INTER_AREA);
    return Picture(half, full->imageOrientation());
}

std::string makeScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nembrix-snapshot-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so it needs the string's own
    // writable buffer, and pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        ESLog("snapshot: no scratch directory");
    return pattern;
}

}  // namespace

// Members are built in their declared order, so the directory exists before the settings, store
// and set receive its path. The resets come before the window because it takes its bounds from the
// fresh Screen.
EditorSnapshotScene::EditorSnapshotScene()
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
    // The processing screen, which comes before every editing screen, leaves it in this style.
    Application::shared().setStatusBarStyle(StatusBarStyle::BlackTranslucent);
}

EditorSnapshotScene::~EditorSnapshotScene() {
    for (const auto& alert : AlertView::visibleAlerts())
        alert->dismiss();
    window_->setRootViewController(nullptr);
    navigation_.reset();
    window_.reset();
    Application::reset();
    // The empty job waits out work still queued on the set, and the next call does so for effect
    // previews, so neither is running when the directory is removed.
    set_.queue().sync([] {});
    ESEffectsView::finishPreviews();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

bool EditorSnapshotScene::processSample(bool withBackground) {
    // All files are read before the set is touched, so a missing one leaves the set as it was.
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
    // The caller blocks until the job ends, so the job can write to the local ok. Without a
    // background, the option mask is selected before the final mask is read for rendering.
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

bool EditorSnapshotScene::processSampleOf(int pictures) {
    // For 4 pictures this reads 1.jpg to 4.jpg, then back.jpg. A missing file returns early with
    // the new count and any earlier pictures already in the set.
    set_.setAppearanceCount(pictures);
    for (int which = 1; which <= pictures; ++which) {
        auto picture = halfSample(std::to_string(which) + ".jpg");
        if (!picture)
            return false;
        if (which == 1)
            set_.storeCapturedOrientation(picture->imageOrientation());
        set_.setImage(which, ESCapturedImage::initWithUIImage(picture));
    }
    auto back = halfSample("back.jpg");
    if (!back)
        return false;
    set_.setImageBack(ESCapturedImage::initWithUIImage(back));
    bool ok = false;
    set_.queue().sync([&] {
        ok = set_.process(-1, nullptr);
        if (ok)
            renderUnderFinalMasks(set_);
    });
    if (!ok)
        ESLog("snapshot: the sample of %d pictures could not be processed", pictures);
    return ok;
}

bool EditorSnapshotScene::storeSample() {
    if (!processSample(true))
        return false;
    // The mask is a bare matrix, so it is given the captured orientation here. The set is cleared
    // whether or not the save succeeds, but not when processing fails.
    const auto final = set_.getFinalImageFiltered();
    const bool saved =
        final &&
        set_.save(*final, Picture::imageWithCVMat(set_.getFinalMask(), set_.capturedOrientation()));
    set_.clear();
    if (!saved)
        ESLog("snapshot: the sample could not be stored");
    return saved;
}

std::shared_ptr<ESImageEditor> EditorSnapshotScene::showEditor() {
    auto editor = std::make_shared<ESImageEditor>(&set_, &store_);
    show(editor);
    return editor;
}

void EditorSnapshotScene::show(ViewControllerPtr screen) {
    navigation_ = std::make_shared<NavigationController>(std::move(screen));
    window_->setRootViewController(navigation_);
    settle();
}

void EditorSnapshotScene::settle(double seconds) {
    // The order matters: finished jobs may have dispatched blocks to the main thread, those may
    // start animations, and the layout must come after both.
    RunLoop::main().runUntil([&] { return !set_.queue().isBusy(); }, 120);
    RunLoop::main().drainDispatched();
    RunLoop::main().advance(seconds);
    window_->layoutIfNeeded();
}

bool EditorSnapshotScene::write(const std::string& path) {
    return writeSnapshotPng(*window_, 2, path);
}

}  // namespace nembrix
