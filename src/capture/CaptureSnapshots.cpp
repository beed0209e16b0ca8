/*
 * Draws the capture screen in fixed states and writes each one to a PNG file. Every catalogue
 * entry calls writeCaptureSnapshot(), which builds a fresh CaptureStage, lets prepare() press the
 * buttons and wait until the state is reached, renders the window off screen and then tears the
 * stage down. Waiting means advancing the main run loop, so nothing happens between steps unless
 * settle() or shoot() is called. The stage installs its camera, motion sensor and window in places
 * shared by the whole process, so only one stage may exist at a time.
 */
#include "capture/CaptureSnapshots.h"

#include <cstdlib>
#include <filesystem>

#include <opencv2/core.hpp>

#include "capture/Appearances.h"
#include "capture/ESAppGratisFeatureEnabler.h"
#include "capture/ESCameraCaptureViewController.h"
#include "capture/ESControlsOverlay.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "imageio/PngCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/devices/CameraSources.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "platform/devices/Motion.h"
#include "widgets/ESTheme.h"
#include "widgets/SnapshotCatalogue.h"

namespace nembrix {

namespace {

// The states prepare() can reach. Step1 has no case there: closing the info overlay is all it
// takes, so it ends in the default branch.
enum class State {
    Step1,
    Step2,
    Timer,
    Moved,
    Landscape,
    InfoOverlay,
    SkipHint,
    ControlsOverlay,
    Step3Of4
};

// The capture screen with everything it needs, in an empty documents folder of its own that goes
// away with it, with user settings of its own there that choose `appearances` subject pictures.
class CaptureStage {
  public:
    explicit CaptureStage(int appearances) {
        std::string pattern = (std::filesystem::temp_directory_path() / "nembrix-snap-XXXXXX");
        // mkdtemp() overwrites the X's in place with the name it has made. If it fails, home_
        // stays empty and the destructor removes nothing.
        if (::mkdtemp(pattern.data()))
            home_ = pattern;
        const std::string street = joinPath(sampleDirectory(), "street");
        if (!std::filesystem::is_directory(street))
            noteMissingResource("samples/street");
        CaptureDevice::setDefaultDevice(makeDesktopCamera(street));
        // Camera and sensor are installed before the screen is created, so both are in place from
        // its first moment.
        sensor = std::make_shared<ScriptedMotionSensor>();
        MotionManager::setSensor(sensor);
        applyTheme();
        settings_ = std::make_unique<Settings>(joinPath(home_, "settings.json"));
        if (appearances != 2)
            saveAppearanceCount(*settings_, appearances);
        store_ = std::make_unique<ESImageDatabase>(home_);
        set_ = std::make_unique<ESCapturedImageSet>(store_.get(), home_);
        promotion_ = ESAppGratisFeatureEnabler::create("");
        window = View::create<Window>(Rect{0, 0, 320, 568});
        Application::shared().setWindow(window);
        screen = std::make_shared<ESCameraCaptureViewController>(set_.get(), store_.get(),
                                                                 promotion_.get());
        screen->setHandOver([](ESCameraCaptureViewController&) {});
        screen->setUserSettings(settings_.get());
        window->setRootViewController(screen);
        // Gives work that was scheduled while the screen came up a second to run before the state
        // is prepared.
        settle(1);
    }
    // The screen goes first, as it holds plain pointers to the set, the store and the promotion.
    // The loop then runs on for calls still due, and the empty task makes this thread wait for the
    // set's queue before the folder that queue works in is deleted.
    ~CaptureStage() {
        window->setRootViewController(nullptr);
        screen.reset();
        settle(1);
        set_->queue().sync([] {});
        CaptureDevice::setDefaultDevice(nullptr);
        MotionManager::setSensor(nullptr);
        std::error_code ignored;
        if (!home_.empty())
            std::filesystem::remove_all(home_, ignored);
    }

    void settle(double seconds) { RunLoop::main().advance(seconds); }
    void closeInfo() {
        screen->infoOverlayView()->onTouchupInside();
        settle(1);
    }
    // Takes one picture by pressing the button and waits up to 30 seconds for the activity
    // indicator to stop. False means the indicator was still turning or no picture is held.
    bool shoot() {
        screen->button("capture")->sendActionsForControlEvents(ControlEventTouchUpInside);
        const bool delivered = RunLoop::main().runUntil(
            [&] { return !screen->activityIndicator()->isAnimating(); }, 30);
        settle(1);
        return delivered && screen->capturedCount() > 0;
    }

    std::shared_ptr<ScriptedMotionSensor> sensor;
    std::shared_ptr<Window> window;
    std::shared_ptr<ESCameraCaptureViewController> screen;

  private:
    std::string home_;
    // Members are destroyed in reverse order, so the set goes before the store it points to. The
    // public members above would outlive all of these, which is why the destructor drops the
    // screen itself.
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ESImageDatabase> store_;
    std::unique_ptr<ESCapturedImageSet> set_;
    std::shared_ptr<ESAppGratisFeatureEnabler> promotion_;
};

// Returns whether the state was really reached, so that a picture of some other state is not
// written under its name.
bool prepare(CaptureStage& stage, State state) {
    // The overlay is already up on a stage with fresh settings, so there is nothing to do but
    // leave it open.
    if (state == State::InfoOverlay)
        return true;
    if (state == State::ControlsOverlay) {
        // As the first start on a desktop shows it, over the info overlay.
        stage.screen->showControls(false);
        stage.settle(1);
        return stage.screen->controlsOverlay() && stage.screen->controlsOverlay()->isShown();
    }
    // The turn is reported while the info overlay is still open, so it comes before any picture is
    // taken.
    if (state == State::Landscape) {
        DeviceOrientationSource::shared().report(DeviceOrientationLandscapeLeft);
        stage.settle(1);
    }
    stage.closeInfo();
    switch (state) {
        case State::Step2:
            return stage.shoot();
        case State::Step3Of4:
            // The second picture is tried only when the first has arrived; the stage was built for
            // four subjects, so the third is then due.
            return stage.shoot() && stage.shoot();
        case State::Timer:
            stage.screen->autoCaptureSlider()->activateItem(1, false);
            stage.screen->button("capture")->sendActionsForControlEvents(ControlEventTouchUpInside);
            // The sequence starts 0.3 s after the press, so about 2.6 s have been counted: 5000 -
            // 2600 leaves 2400 ms, which is announced as 3.
            stage.settle(2.9);  // "3" of a five-second countdown
            return stage.screen->autoTimer()->isRunning();
        case State::Moved:
            if (!stage.shoot())
                return false;
            // The attitude changes only after a picture has been taken, and the state counts as
            // reached only if the warning is then visible.
            stage.sensor->setSample({Attitude::fromAngles(0, 0, 0.3), {}});
            stage.settle(1);
            return !stage.screen->bubbleWarning()->isHidden();
        case State::SkipHint:
            // With two subject pictures, two shots leave just the background to take, and pressing
            // finish at that point brings up the hint.
            if (!stage.shoot() || !stage.shoot())
                return false;
            stage.screen->button("finish")->sendActionsForControlEvents(ControlEventTouchUpInside);
            stage.settle(1);
            return stage.screen->bubbleShowsSkipHint();
        default:
            return true;
    }
}

bool writeCaptureSnapshot(State state, const std::string& path) {
    // Only the desktop offers the controls; the info overlay then has their button.
    ESControlsOverlay::setOffered(state == State::ControlsOverlay);
    CaptureStage stage(state == State::Step3Of4 ? 4 : 2);
    if (!prepare(stage, state)) {
        ESLog("The capture screen could not be brought into the state asked for");
        return false;
    }
    // The desktop's camera stands on the desk, so the screen turns with the window: the window's
    // own shape is the picture's. (A phone's camera screen stays portrait and would be turned back
    // here, as the person holding the phone sees it.)
    BitmapRenderer renderer(stage.window->bounds().size, 2);
    renderer.render(*stage.window);
    cv::Mat rgba = surfaceToRgba(renderer.context().surface());
    if (state == State::Landscape && !stage.screen->hasDeskCamera())
        cv::rotate(rgba, rgba, cv::ROTATE_90_COUNTERCLOCKWISE);
    // Stopped only after drawing, so the countdown is in the picture; stopping also cancels its
    // pending calls before the stage goes.
    if (state == State::Timer)
        stage.screen->autoTimer()->stop();
    if (!writePngFile(path, rgba)) {
        ESLog("Could not write snapshot: %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

void addCaptureSnapshots(SnapshotCatalogue& catalogue) {
    const std::pair<const char*, State> states[] = {
        {"capture-step1", State::Step1},         {"capture-step2", State::Step2},
        {"capture-timer", State::Timer},         {"capture-moved", State::Moved},
        {"capture-landscape", State::Landscape}, {"info-overlay", State::InfoOverlay},
        {"capture-skip-hint", State::SkipHint},  {"controls-overlay", State::ControlsOverlay},
        {"capture-step3-of-4", State::Step3Of4}};
    for (const auto& [name, state] : states)
        catalogue.add(name, [state = state](const std::string& path) {
            return writeCaptureSnapshot(state, path);
        });
}

}  // namespace nembrix
