/*
 * Runs the life of the camera screen: builds its views, starts and stops the camera as the screen
 * appears, resigns and returns, and sets the buttons to suit the number of pictures taken.
 * loadView makes the controls, viewDidLoad empties the image set and connects them, and
 * viewWillAppear registers the observers and motion updates that viewWillDisappear drops.
 * viewDidAppear then starts the session and shows the info overlay the first time, the guiding
 * bubble later. Progress lives in the image set, and numOfCapturedImagesChangedTo turns its count
 * into button states. Asynchronous callbacks test alive_ before they touch the screen.
 */
#include "capture/ESCameraCaptureViewController.h"

#include "capture/Appearances.h"
#include "capture/CaptureIcons.h"
#include "capture/ESAppGratisFeatureEnabler.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/Registry.h"
#include "platform/RunLoop.h"
#include "platform/SystemActionSheet.h"
#include "platform/devices/Audio.h"
#include "platform/devices/DeviceClock.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "platform/devices/ESVolumeButtonListener.h"

namespace nembrix {

// A null image set or promotion is replaced by the process-wide one here, while a null store_
// stays null and is resolved at each use. The set is held by reference, so it must outlive the
// screen.
ESCameraCaptureViewController::ESCameraCaptureViewController(ESCapturedImageSet* imageSet,
                                                             ESImageDatabase* store,
                                                             ESAppGratisFeatureEnabler* promotion)
    : _imageSet(imageSet ? *imageSet : ESCapturedImageSet::instance()),
      store_(store),
      promotion_(promotion ? promotion : &ESAppGratisFeatureEnabler::instance()) {}

// Cuts each route by which a later event could call back into this object: delayed calls,
// notifications, the sheet, the timer and the process-wide volume listener, whose block captures a
// bare this. The weak pointers made from alive_ expire once the members are destroyed.
ESCameraCaptureViewController::~ESCameraCaptureViewController() {
    *alive_ = false;
    RunLoop::main().cancelDelayedCalls(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    // Closed while the members still exist, because the sheet's close action reaches parts_
    // through this.
    if (stopSheet_ && stopSheet_->isShown())
        stopSheet_->close();
    if (autoTimer_)
        autoTimer_->stop();
    // Does nothing when the camera is already stopped, so it needs no check here.
    stopCapture();
    ESVolumeButtonListener::instance().setOnChangeBlock(nullptr);
}

// Looks the name up in a small table built on each call; an unknown name gives null.
std::shared_ptr<Button> ESCameraCaptureViewController::button(const std::string& name) const {
    const std::pair<const char*, std::shared_ptr<Button>> table[] = {
        {"capture", parts_.capture},     {"cancel", parts_.cancel},
        {"finish", parts_.finish},       {"finishConfirmation", parts_.confirm},
        {"showImages", parts_.gallery},  {"settings", parts_.settings},
        {"flash", parts_.flash},         {"info", parts_.info},
        {"appGratis", parts_.appGratis}, {"closeOverlay", parts_.close}};
    for (const auto& [key, b] : table)
        if (name == key)
            return b;
    return nullptr;
}

// Counts the initialized pictures rather than keeping a counter, so the result follows the set
// even when other code clears it. Subject pictures are numbered from 1 and the background is
// counted apart: two subject pictures plus the background give 3, five plus the background give 6.
int ESCameraCaptureViewController::capturedCount() const {
    int n = 0;
    for (int which = 1; which <= _imageSet.appearanceCount(); ++which)
        n += _imageSet.image(which) && _imageSet.image(which)->isInitialized();
    n += _imageSet.imageBack() && _imageSet.imageBack()->isInitialized();
    return n;
}

int ESCameraCaptureViewController::subjectPicturesOfSet() const {
    return _imageSet.appearanceCount();
}

// The size is just a starting frame; the flexible mask lets the root follow its container. The
// parts are built into the root before setView hands it over, so viewDidLoad can rely on them.
void ESCameraCaptureViewController::loadView() {
    auto root = View::create<View>(Rect{0, 0, 320, 568});
    root->setBackgroundPattern(Image::named("backgroundSmall"));
    root->setBackgroundColor(Color{0.1, 0.1, 0.11, 1});
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    parts_.build(*root, *this);
    parts_.buildSettingsPanel(*root);
    setView(root);
}

// Needs the parts that loadView builds. The handlers capture a bare this, and registering the
// sliders here means that moving them later in viewDidLoad reaches the handlers.
void ESCameraCaptureViewController::connectControls() {
    auto on = [this](const std::shared_ptr<Button>& b, void (ESCameraCaptureViewController::*f)()) {
        b->addTarget(this, ControlEventTouchUpInside,
                     [this, f](Control&, unsigned) { (this->*f)(); });
    };
    on(parts_.capture, &ESCameraCaptureViewController::onTakePicture);
    on(parts_.cancel, &ESCameraCaptureViewController::onCancel);
    on(parts_.finish, &ESCameraCaptureViewController::onFinishCapture);
    on(parts_.confirm, &ESCameraCaptureViewController::onFinishCaptureConfirmation);
    on(parts_.gallery, &ESCameraCaptureViewController::onShowImages);
    on(parts_.settings, &ESCameraCaptureViewController::showSettings);
    on(parts_.close, &ESCameraCaptureViewController::hideSettings);
    on(parts_.flash, &ESCameraCaptureViewController::onFlashButton);
    on(parts_.info, &ESCameraCaptureViewController::onInfo);
    on(parts_.appGratis, &ESCameraCaptureViewController::onAppGratis);
    parts_.timerSwitch->registerItemChangedHandler(
        [this](ESButtonSlider&, float p) { onAutoCaptureChanged(p); });
    parts_.delay->registerItemChangedHandler(
        [this](ESLabeledSlider&, int item) { onAutoCaptureTimeoutChanged(item); });
    parts_.appearances->registerItemChangedHandler(
        [this](ESLabeledSlider&, int item) { onAppearancesChanged(item); });
}

void ESCameraCaptureViewController::viewDidLoad() {
    _imageSet.clear();
    appearances_ = savedAppearanceCount(settings_ ? *settings_ : Settings::shared());
    _imageSet.setAppearanceCount(appearances_);
    // Stop 0 stands for two appearances, so a saved count of 5 activates stop 3. This comes before
    // connectControls, so restoring the saved count does not run onAppearancesChanged.
    parts_.appearances->activateItem(appearances_ - 2, false);
    for (auto& b : {parts_.cancel, parts_.finish, parts_.confirm})
        b->setAlpha(0);
    connectControls();
    numOfCapturedImagesChangedTo(0);
    parts_.spinner->setHidden(true);
    parts_.ghost->setAlpha(0);
    // Both positions of the switch run their handler once, leaving the timer off, red lamp lit.
    parts_.timerSwitch->activateItem(1, false);
    parts_.timerSwitch->activateItem(0, false);
    parts_.delay->activateItem(0, false);
    onAutoCaptureTimeoutChanged(0);
    parts_.delay->setEnabled(false);
    parts_.countdown->setText("");
    _playerAllowed = true;

    // The overlay is created and hidden at once; viewDidAppear brings it up through onInfo on the
    // first start.
    infoOverlay_ = std::make_shared<ESInfoViewController>(promotion_);
    view()->addSubview(infoOverlay_->view());
    infoOverlay_->hideInfoOverlay(false, nullptr);

    std::weak_ptr<bool> alive = alive_;
    // The answer is passed on to the main loop, where the views may be touched, and alive is
    // tested there because the screen may be gone by then. The queued block runs after this
    // method, so even an immediate answer is not overwritten by the applyPromotionFlag(false)
    // below.
    promotion_->notifyWhenFeatureIsKnown([this, alive](bool enabled) {
        RunLoop::main().dispatchAsync([this, alive, enabled] {
            if (!alive.expired())
                applyPromotionFlag(enabled);
        });
    });
    applyPromotionFlag(false);
    // Captures the set and not the screen, so the queued work does not depend on the screen's
    // lifetime; the set itself has to outlast it.
    _imageSet.queue().async([set = &_imageSet] { set->initializeImageProcessing(); });
}

// The flag is kept as well as applied, because hideOverlays clears the button's alpha and
// showOverlays needs the flag to decide whether to restore it.
void ESCameraCaptureViewController::applyPromotionFlag(bool enabled) {
    _appGratisEnabled = enabled;
    parts_.appGratis->setHidden(!enabled);
    parts_.appGratis->setAlpha(enabled ? 1 : 0);
}

// Sets up what must work just while the screen is in front; viewWillDisappear undoes the
// observers, the volume block and the motion updates, so each appearance registers them afresh.
void ESCameraCaptureViewController::viewWillAppear(bool) {
    // The delegate is a weak pointer, so the overlay this screen owns does not keep the screen
    // alive in turn. It is set here and not in the constructor because shared_from_this needs a
    // shared_ptr that already owns the object.
    if (infoOverlay_ && !infoOverlay_->delegate.lock())
        infoOverlay_->delegate =
            std::static_pointer_cast<ESCameraCaptureViewController>(shared_from_this());
    Application::shared().setStatusBarHidden(true);
    DeviceOrientationSource::shared().beginGeneratingNotifications();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kDeviceOrientationDidChangeNotification,
                       [this](const Notification&) { orientationChanged(true); });
    center.addObserver(this, kApplicationWillResignActiveNotification,
                       [this](const Notification&) { willResign(); });
    center.addObserver(this, kApplicationDidBecomeActiveNotification,
                       [this](const Notification&) { didBecomeActive(); });
    // A camera can fail after startCapture has returned, so the label is worked out again here.
    // The manager is null while capture is stopped, and then there is nothing to update.
    center.addObserver(this, kCameraDidFailToOpenNotification, [this](const Notification&) {
        if (captureManager_) {
            parts_.noCamera->setHidden(captureManager_->hasCamera());
            showCaptureBubble();
        }
    });
    // With the settings panel open, a volume button closes the panel instead of taking a picture.
    ESVolumeButtonListener::instance().setOnChangeBlock([this] {
        if (_settingsShown)
            hideSettings();
        else
            volumeButtonPressed();
    });
    orientationChanged(false);
    updateGalleryEnabled();
    // Back from a finished set (which the editor cleared): the next one has the chosen count.
    if (capturedCount() == 0)
        _imageSet.setAppearanceCount(appearances_);
    // A new manager is made for each appearance and destroyed in viewWillDisappear. The interval
    // of 0.1 seconds asks for about ten updates a second.
    motionManager_ = std::make_unique<MotionManager>();
    motionManager_->setShowsDeviceMovementDisplay(true);
    motionManager_->setDeviceMotionUpdateInterval(0.1);
    motionManager_->startDeviceMotionUpdates(AttitudeReferenceFrameXArbitraryCorrectedZVertical,
                                             [this](const DeviceMotion&) {
                                                 lastMotion_ = motionManager_->deviceMotion();
                                                 lastAttitudeUpdated();
                                             });
    parts_.motionIndicator->setHidden(true);
    parts_.panel->setHidden(true);
    // Both bubbles are made together on the first appearance and then kept, which is why other
    // methods test bubble_ alone before using either.
    if (!bubble_) {
        auto makeBubble = [&](const Color& colour) {
            auto b = View::create<ESLabelBubbleView>(Rect{0, 0, 200, 100});
            b->setTouchToHide(true);
            b->setGradientColor(colour);
            b->setHidden(true);
            parts_.camera->addSubview(b);
            return b;
        };
        bubble_ = makeBubble(Color::white());
        bubbleWarning_ = makeBubble(Color{0.85, 0.1, 0.08, 1});
    }
    if (!autoTimer_)
        autoTimer_ = ESAutoTimer::create();
    // The camera area stays black until viewDidAppear has started the session and shows the
    // overlays.
    hideOverlays(false);
}

// The session starts first because updateFlashButton asks its device whether it has a flash. On
// the first appearance no bubble is shown here, as the info overlay covers the screen; the bubble
// follows when that overlay is closed.
void ESCameraCaptureViewController::viewDidAppear(bool) {
    startCapture();
    updateFlashButton();
    if (infoOverlayShown_) {
        showOverlays(true);
        showCaptureBubble();
    } else {
        onInfo();
        showOverlays(false);
        // The first start on a desktop also shows its keyboard and mouse, over the info.
        if (ESControlsOverlay::isOffered() && !ESControlsOverlay::wasSeen())
            showControls(false);
    }
}

// Does not stop the camera: onShowImages does so itself before it presents the gallery. If the
// session is still running on return, startCapture leaves it as it is.
void ESCameraCaptureViewController::viewWillDisappear(bool) {
    DeviceOrientationSource::shared().endGeneratingNotifications();
    NotificationCenter::defaultCenter().removeObserver(this);
    ESVolumeButtonListener::instance().setOnChangeBlock(nullptr);
    motionManager_.reset();
    if (bubble_) {
        bubble_->hideBubbleAnimated(true);
        bubbleWarning_->hideBubbleAnimated(true);
    }
}

void ESCameraCaptureViewController::viewDidDisappear(bool) {
    parts_.spinner->stopAnimating();
    parts_.spinner->setHidden(true);
}

// Blacks out the camera before the session goes, and hides the bubbles without animation since the
// application is leaving the foreground.
void ESCameraCaptureViewController::willResign() {
    parts_.camera->setCameraMaskAlpha(0);
    if (bubble_) {
        bubble_->hideBubbleAnimated(false);
        bubbleWarning_->hideBubbleAnimated(false);
    }
    stopCapture();
}

// Starts from black and fades the mask back to 1 over half a second, matching the blackout in
// willResign.
void ESCameraCaptureViewController::didBecomeActive() {
    parts_.camera->setCameraMaskAlpha(0);
    animate(0.5, [&] { parts_.camera->setCameraMaskAlpha(1); });
    // The camera first: whether it is there decides whether the steps are shown.
    startCapture();
    showCaptureBubble();
}

// May be called repeatedly: viewDidAppear and didBecomeActive can both ask for the camera, and the
// second call returns at once. Each start builds a new manager, since stopCapture destroys the old
// one.
void ESCameraCaptureViewController::startCapture() {
    if (_cameraRunning)
        return;
    captureManager_ = std::make_unique<ESCaptureSessionManager>();
    captureManager_->addVideoInput();
    captureManager_->addVideoOutput();
    captureManager_->addVideoPreviewLayer();
    captureManager_->previewLayer()->setBounds(view()->bounds());
    captureManager_->previewLayer()->setCenter(view()->bounds().center());
    parts_.camera->addPreviewLayer(captureManager_->previewLayer());
    captureManager_->captureSession()->startRunning();
    captureManager_->lockFocus(false, false);
    // The flag means that a session manager exists, not that a camera was found. Without a camera
    // it is still set, and the label on the next line is shown.
    _cameraRunning = true;
    parts_.noCamera->setHidden(captureManager_->hasCamera());
}

// Takes the preview layer out of the view before the manager that supplied it is cleared and
// destroyed. Afterwards captureManager_ is null, so code that can run while stopped has to test
// it.
void ESCameraCaptureViewController::stopCapture() {
    if (!_cameraRunning)
        return;
    parts_.camera->removePreviewLayer();
    captureManager_->clear();
    captureManager_.reset();
    parts_.motionIndicator->setHidden(true);
    _cameraRunning = false;
}

void ESCameraCaptureViewController::showOverlays(bool animated) {
    animate(animated ? 0.5 : 0, [&] {
        parts_.flash->setAlpha(1);
        parts_.info->setAlpha(1);
        parts_.appGratis->setAlpha(_appGratisEnabled ? 1 : 0);
        parts_.camera->setCameraMaskAlpha(1);
    });
}

void ESCameraCaptureViewController::hideOverlays(bool animated) {
    animate(animated ? 0.2 : 0, [&] {
        parts_.flash->setAlpha(0);
        parts_.info->setAlpha(0);
        parts_.appGratis->setAlpha(0);
        parts_.camera->setCameraMaskAlpha(0);
    });
}

// Enabling takes effect at once and just the alpha fades, so a button on its way out already
// refuses touches. The two flags are independent: a button can be disabled yet visible, or hidden
// with its enabled state kept.
void ESCameraCaptureViewController::fadeButton(Button& b, bool enabled, bool visible) {
    b.setEnabled(enabled);
    AnimationOptions options;
    options.curve = AnimationCurve::EaseIn;
    animate(
        0.2, [&] { b.setAlpha(visible ? 1 : 0); }, {}, options);
}

void ESCameraCaptureViewController::updateGalleryEnabled() {
    const int stored = (store_ ? *store_ : ESImageDatabase::instance()).getNumImages();
    parts_.gallery->setEnabled(stored > 0);
}

// Sets the buttons for a set that holds n pictures. The highest count handled is 6, five subject
// pictures plus the background; any other value leaves the buttons as they are.
void ESCameraCaptureViewController::numOfCapturedImagesChangedTo(int n) {
    auto& p = parts_;
    switch (n) {
        case 0: {
            fadeButton(*p.cancel, false, false);
            const int stored = (store_ ? *store_ : ESImageDatabase::instance()).getNumImages();
            fadeButton(*p.gallery, stored > 0, true);
            fadeButton(*p.settings, true, true);
            fadeButton(*p.finish, false, false);
            // Passes the button's own enabled state back in, so this fades it out without changing
            // whether it is enabled.
            fadeButton(*p.confirm, p.confirm->isEnabled(), false);
            p.capture->setEnabled(true);
            p.ghost->setImage(nullptr);
            // In timer mode the label goes back to the full delay, so a delay of 5 shows "5"
            // again.
            if (_autoTimerEnabled)
                p.countdown->setText(std::to_string(_captureDelay));
            break;
        }
        case 2:
            // Only two subject pictures may go without the background.
            if (!_autoTimerEnabled && subjectPicturesOfSet() == 2) {
                fadeButton(*p.cancel, true, true);
                fadeButton(*p.gallery, false, false);
                fadeButton(*p.settings, false, false);
                fadeButton(*p.finish, true, true);
                break;
            }
            // Reached with two pictures when the timer is on or the set wants more than two
            // subject pictures. With a count of 3, for example, the second picture gets the same
            // buttons as the first and finish stays hidden.
            [[fallthrough]];
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
            fadeButton(*p.cancel, true, true);
            fadeButton(*p.gallery, false, false);
            fadeButton(*p.settings, false, true);
            fadeButton(*p.finish, false, false);
            fadeButton(*p.confirm, p.confirm->isEnabled(), false);
            break;
        default:
            break;
    }
}

// Without pictures there is nothing to lose, so the timer stops and the buttons reset without
// asking. Otherwise a sheet asks first, and the set is cleared only from its Stop entry.
void ESCameraCaptureViewController::onCancel() {
    if (capturedCount() == 0) {
        autoTimer_->stop();
        numOfCapturedImagesChangedTo(0);
        return;
    }
    stopSheet_ = ESActionSheet::create();
    stopSheet_->setTitle("Stop current operation?");
    stopSheet_->addEntryWithTitle("Stop", nullptr, true, [this](ESActionSheet& sheet) {
        sheet.close();
        stopConfirmed();
    });
    stopSheet_->addEntryWithTitle("Continue", nullptr, false,
                                  [](ESActionSheet& sheet) { sheet.close(); });
    // Undoes the disabling of the shutter below when the sheet closes. In timer mode the shutter
    // is left alone in both places.
    stopSheet_->setCloseAction([this](ESActionSheet&) {
        if (!_autoTimerEnabled)
            parts_.capture->setEnabled(true);
    });
    const int o = controlsOrientation();
    // Converts the device orientation into turns for the sheet: 2 gives 2, 3 gives 1, 4 gives 3,
    // and the rest, portrait included, give 0.
    const int turns = o == 2 ? 2 : o == 3 ? 1 : o == 4 ? 3 : 0;
    // A disabled shutter also blocks the volume buttons, because volumeButtonPressed checks the
    // same state.
    if (!_autoTimerEnabled)
        parts_.capture->setEnabled(false);
    stopSheet_->showInView(*view(), turns);
}

// Returns the screen to the state before the first shot. The appearance count is set again after
// clearing, so the next set follows the settings panel's choice.
void ESCameraCaptureViewController::stopConfirmed() {
    _imageSet.clear();
    _imageSet.setAppearanceCount(appearances_);
    autoTimer_->stop();
    numOfCapturedImagesChangedTo(0);
    showCaptureBubble();
    parts_.ghost->setImage(nullptr);
    parts_.ghost->setAlpha(0);
    if (captureManager_)
        captureManager_->lockFocus(false, false);
    orientationChanged(true);
    parts_.motionIndicator->setHidden(true);
}

// Checks the store again before leaving, then stops the camera and hides the overlays so that
// neither stays active behind the gallery. Coming back runs viewDidAppear, which restarts the
// camera.
void ESCameraCaptureViewController::onShowImages() {
    const int stored = (store_ ? *store_ : ESImageDatabase::instance()).getNumImages();
    if (stored < 1)
        return;
    stopCapture();
    hideOverlays(true);
    if (auto gallery = Registry::shared().instantiateScreen("ThumbnailNavigationController"))
        presentViewController(gallery, true);
}

// Sends the shutter the same event as a touch, so both take one path through onTakePicture.
// Presses are ignored while the timer runs or the shutter is disabled.
void ESCameraCaptureViewController::volumeButtonPressed() {
    if (autoTimer_ && autoTimer_->isRunning())
        return;
    if (parts_.capture->isEnabled())
        parts_.capture->sendActionsForControlEvents(ControlEventTouchUpInside);
}

// Steps through off, on, auto and back to off; any value other than off or on leads to off.
void ESCameraCaptureViewController::onFlashButton() {
    if (!captureManager_)
        return;
    const int32_t mode = captureManager_->flashMode();
    captureManager_->setFlashMode(mode == FlashModeOff  ? FlashModeOn
                                  : mode == FlashModeOn ? FlashModeAuto
                                                        : FlashModeOff);
    updateFlashButton();
}

void ESCameraCaptureViewController::updateFlashButton() {
    // A camera without a flash (a desk camera) shows no button for it.
    const auto& device = captureManager_ ? captureManager_->videoDevice() : nullptr;
    parts_.flash->setHidden(!device || !device->isFlashModeSupported(FlashModeOn));
    const int32_t mode = captureManager_ ? captureManager_->flashMode() : FlashModeOff;
    // The pictures "flash-off", "flash-on" and "flash-auto".
    const CaptureIcon icons[] = {CaptureIcon::FlashOff, CaptureIcon::FlashOn,
                                 CaptureIcon::FlashAuto};
    // The mode is used as an index into the three icons, so a value outside 0 to 2 keeps the
    // current picture instead of reading past the array.
    if (mode < 0 || mode > 2)
        return;
    parts_.flash->setImage(captureIcon(icons[mode], Color::white()));
}

// Hides the bubbles and brings the overlay to the front, since views added later would otherwise
// cover it. The appearance count is passed each time because the settings may have changed it.
void ESCameraCaptureViewController::onInfo() {
    if (bubble_) {
        bubble_->hideBubbleAnimated(true);
        bubbleWarning_->hideBubbleAnimated(true);
    }
    view()->bringSubviewToFront(infoOverlay_->view().get());
    infoOverlay_->setAppearances(appearances_);
    // The flag is passed before it is set, so the first call hands over false and later ones true.
    // viewDidAppear reads the same flag to tell the first start from a return.
    infoOverlay_->showInfoOverlay(infoOverlayShown_, nullptr);
    infoOverlayShown_ = true;
}

// The bubble waits for the overlay to finish hiding. The screen may be destroyed in the meantime,
// hence the alive test.
void ESCameraCaptureViewController::onInfoClose() {
    std::weak_ptr<bool> alive = alive_;
    infoOverlay_->hideInfoOverlay(true, [this, alive] {
        if (!alive.expired())
            showCaptureBubble();
    });
}

void ESCameraCaptureViewController::onControlsRequested() {
    showControls(true);
}

// The overlay is created on first use and kept, so controlsOverlay() stays null until then.
void ESCameraCaptureViewController::showControls(bool animated) {
    if (!controls_)
        controls_ = std::make_unique<ESControlsOverlay>();
    controls_->show(*view(), animated);
}

void ESCameraCaptureViewController::onOverlayHidden() {
    showCaptureBubble();
}

// The promotion screen is created when first needed and reused after that; the current flag is
// handed to openPromotion along with the action that shows it.
void ESCameraCaptureViewController::onAppGratis() {
    openPromotion(_appGratisEnabled, [this] {
        if (!appGratis_)
            appGratis_ = std::make_shared<ESAppGratisViewController>();
        appGratis_->show(*view(), true);
    });
}

void ESCameraCaptureViewController::showAlert(const std::string& title,
                                              const std::string& message) {
    std::make_shared<AlertView>(title, message, "Close")->show();
}

}  // namespace nembrix
