#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/CaptureScreenParts.h"
#include "capture/ESAutoTimer.h"
#include "capture/ESCameraCaptureUIView.h"
#include "capture/ESCaptureSessionManager.h"
#include "capture/ESControlsOverlay.h"
#include "capture/ESInfoViewController.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"
#include "platform/devices/Motion.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESButtonSlider.h"
#include "widgets/ESLabelBubbleView.h"
#include "widgets/ESLabeledSlider.h"
#include "widgets/ESTwoStateView.h"

namespace nembrix {

class AudioPlayer;
class ESCapturedImage;
class ESCapturedImageSet;
class ESImageDatabase;
class ESAppGratisFeatureEnabler;
class Settings;

// A still picture as it enters the image set: reduced until both stored sides are at most 2000
// pixels (halving), plus a small copy for the ghost over the preview. Made off the main thread.
struct CapturedStill {
    Picture picture;
    Picture ghost;
};
// Decodes and reduces; nullopt with the log line when the data is not a complete JPEG. The ghost
// is shown as the preview shows frames: turned to `previewOrientation`, or by its own tag without
// one (a desk camera).
std::optional<CapturedStill> prepareCapturedStill(
    const Bytes& jpeg, std::optional<ImageOrientation> previewOrientation);
// Writes the captures to the temporary files on the set's queue and keeps only their matrices in
// memory; on failure clears the set and removes the files (false).
bool writeCapturedFiles(ESCapturedImageSet& set);
// The halving rule: the size (stored, unturned) a picture of `stored` size is reduced to.
cv::Size rescaledCaptureSize(cv::Size stored);

// The first screen: the live camera and the shots (two to five of the subject, as the settings
// panel says, then the empty background), guided by bubbles, with a timer mode, the volume buttons
// as shutter, a movement warning after the first shot, and a hand-over to processing once the shots
// are complete.
class ESCameraCaptureViewController : public ViewController, public ESInfoViewControllerDelegate {
  public:
    // Given by the shell, which decides what follows a finished set (processing and the editor);
    // without one the screen just stops once the shots are complete.
    using HandOver = std::function<void(ESCameraCaptureViewController&)>;

    // Defaults: the process-wide image set, store and promotion flag.
    ESCameraCaptureViewController(ESCapturedImageSet* imageSet = nullptr,
                                  ESImageDatabase* store = nullptr,
                                  ESAppGratisFeatureEnabler* promotion = nullptr);
    ~ESCameraCaptureViewController() override;

    void setHandOver(HandOver handOver) { handOver_ = std::move(handOver); }
    // The user settings that keep the appearance count (default: the process-wide ones); given
    // before the screen loads.
    void setUserSettings(Settings* settings) { settings_ = settings; }

    // Screen life.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Portrait, as a phone's camera screen; with a desk camera, which does not turn with the
    // window, the screen turns with it instead.
    unsigned supportedInterfaceOrientations() const override;

    // Actions.
    void onTakePicture();
    void onTakePictureInternal();
    void onCancel();
    void onFinishCapture();
    void onFinishCaptureConfirmation();
    void onShowImages();
    void showSettings();
    void hideSettings();
    void onFlashButton();
    void onInfo();
    void onInfoClose();
    void onAppGratis();
    void volumeButtonPressed();
    void onAutoCaptureChanged(float position);
    void onAutoCaptureTimeoutChanged(int item);
    // The appearances slider's stop `item` (0 for two appearances .. 3 for five).
    void onAppearancesChanged(int item);
    void onOverlayHidden() override;
    // Shows the keyboard and mouse controls over everything (from the info overlay).
    void onControlsRequested() override;
    void showControls(bool animated);
    void willResign();
    void didBecomeActive();

    // The flow.
    void numOfCapturedImagesChangedTo(int n);
    void processCapturedImage(const CapturedStill& still, bool liveCapture);
    void allImagesCaptured(bool writeFiles);
    void finishCapture();
    void startCapture();
    void stopCapture();
    void showOverlays(bool animated);
    void hideOverlays(bool animated);
    void updateFlashButton();

    // Guidance.
    void showCaptureBubble();
    void setBubbleText(const std::string& text, int autoHideTimeout);
    void updateBubblePosition();
    void updateWarningBubblePosition();
    void lastAttitudeUpdated();
    void orientationChanged(bool animated);
    // Stores the set's orientation from the first picture: by how the phone is held, or the
    // picture's own tag from a desk camera.
    void keepCurrentOrientation(ImageOrientation firstPictureTag);
    // The device orientation the controls and bubbles are turned for: none (portrait) with a desk
    // camera, whose screen turns as a whole.
    int controlsOrientation() const;
    bool hasDeskCamera() const;
    static AffineTransform getTransformForOrientation(int deviceOrientation);

    // State, for the screens around it and tests.
    ESCapturedImageSet& imageSet() { return _imageSet; }
    ESImageDatabase* store() const { return store_; }
    int capturedCount() const;
    bool cameraRunning() const { return _cameraRunning; }
    bool autoTimerEnabled() const { return _autoTimerEnabled; }
    int captureDelay() const { return _captureDelay; }
    // Subject pictures of the next set, as the settings panel shows it.
    int appearanceCount() const { return appearances_; }
    // Subject pictures of the set being taken: the set's own count once it has a picture.
    int subjectPicturesOfSet() const;
    bool settingsShown() const { return _settingsShown; }
    bool infoOverlayShown() const { return infoOverlayShown_; }
    bool bubbleShowsSkipHint() const { return bubbleShowsSkipHint_; }
    int lastDeviceOrientation() const { return lastDeviceOrientation_; }
    int pictureOrientation() const { return pictureOrientation_; }
    bool appGratisEnabled() const { return _appGratisEnabled; }
    const std::shared_ptr<ESAutoTimer>& autoTimer() const { return autoTimer_; }
    const std::unique_ptr<ESCaptureSessionManager>& captureManager() const {
        return captureManager_;
    }
    const std::shared_ptr<ESLabelBubbleView>& bubble() const { return bubble_; }
    const std::shared_ptr<ESLabelBubbleView>& bubbleWarning() const { return bubbleWarning_; }
    const std::shared_ptr<ESActionSheet>& stopSheet() const { return stopSheet_; }
    const std::shared_ptr<ESInfoViewController>& infoOverlayView() const { return infoOverlay_; }
    // Null until the controls were first shown.
    const std::unique_ptr<ESControlsOverlay>& controlsOverlay() const { return controls_; }
    const std::shared_ptr<ESCameraCaptureUIView>& backgroundView() const { return parts_.camera; }
    const std::shared_ptr<ImageView>& ghostImageView() const { return parts_.ghost; }
    const std::shared_ptr<Label>& autoCaptureLabel() const { return parts_.countdown; }
    const std::shared_ptr<Label>& noCameraLabel() const { return parts_.noCamera; }
    const ViewPtr& settingsContainerView() const { return parts_.panel; }
    const std::shared_ptr<ESButtonSlider>& autoCaptureSlider() const { return parts_.timerSwitch; }
    const std::shared_ptr<ESLabeledSlider>& captureDelaySlider() const { return parts_.delay; }
    const std::shared_ptr<ESLabeledSlider>& appearancesSlider() const { return parts_.appearances; }
    const std::shared_ptr<ESTwoStateView>& ledRed() const { return parts_.red; }
    const std::shared_ptr<ESTwoStateView>& ledGreen() const { return parts_.green; }
    const std::shared_ptr<ActivityIndicatorView>& activityIndicator() const {
        return parts_.spinner;
    }
    const std::shared_ptr<Control>& settingsOverlay() const { return settingsOverlay_; }
    // Buttons by their screen names: "capture", "cancel", "finish", "finishConfirmation",
    // "showImages", "settings", "flash", "info", "appGratis".
    std::shared_ptr<Button> button(const std::string& name) const;

  private:
    void connectControls();
    void themeControls();
    void fadeButton(Button& button, bool enabled, bool visible);
    void stillArrived(std::optional<Bytes> jpeg, bool frontCamera);
    void restoreShutterAfterFailure();
    void showImageInLandscapeOrientation(const Picture& ghost);
    // Stores a capture as the set's next picture (the subject pictures in order, then the
    // background) and returns how many pictures the set then has (0: it was complete already).
    int storeCapture(std::shared_ptr<ESCapturedImage> capture, ImageOrientation tag,
                     bool liveCapture);
    void playTickSound();
    void stopConfirmed();
    void applyPromotionFlag(bool enabled);
    void updateGalleryEnabled();
    void turnControls(const AffineTransform& transform, double duration);
    void showAlert(const std::string& title, const std::string& message);

    ESCapturedImageSet& _imageSet;
    ESImageDatabase* store_;
    ESAppGratisFeatureEnabler* promotion_;
    Settings* settings_ = nullptr;
    int appearances_ = 2;
    HandOver handOver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::unique_ptr<ESCaptureSessionManager> captureManager_;
    bool _cameraRunning = false;
    std::shared_ptr<ESAutoTimer> autoTimer_;
    bool _autoTimerEnabled = false;
    int _captureDelay = 0;
    bool _playerAllowed = false;
    std::shared_ptr<AudioPlayer> _player;
    uint32_t _playbackStartTime = 0;
    bool _settingsShown = false;
    bool infoOverlayShown_ = false;
    bool bubbleShowsSkipHint_ = false;
    bool _appGratisEnabled = false;
    int pictureOrientation_ = 0;
    int lastDeviceOrientation_ = 0;
    std::unique_ptr<MotionManager> motionManager_;
    std::optional<DeviceMotion> lastMotion_, firstShotMotion_;
    uint32_t lastShakeTime_ = 0xFFFFFFFFu, calmSinceTime_ = 0xFFFFFFFFu;

    CaptureScreenParts parts_;
    std::shared_ptr<Control> settingsOverlay_;
    std::shared_ptr<ESLabelBubbleView> bubble_, bubbleWarning_;
    std::shared_ptr<ESActionSheet> stopSheet_;
    std::shared_ptr<ESInfoViewController> infoOverlay_;
    std::shared_ptr<ESAppGratisViewController> appGratis_;
    std::unique_ptr<ESControlsOverlay> controls_;
};

}  // namespace nembrix
