#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ImageProcessing/EngineHooks.h"
#include "ImageProcessing/ImageStitcher.h"
#include "editor/ESEffectsView.h"
#include "editor/ESPaintingEditor.h"
#include "editor/ShownPicture.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Bars.h"
#include "platform/ImageView.h"
#include "platform/ViewController.h"

namespace nembrix {

class ESCapturedImageSet;
class ESImageDatabase;
class ESEditorZoomingScrollView;
class ESBrushView;
class ESLabelBubbleView;
class ESSegmentedControl;
class ESBarButton;
class NavigationController;

// The screen on which the user looks at a result, touches it up, gives it an effect and saves it.
//
// Reached after capture (under the processing screen, `currentImage` -1, "Mixed Photo") or from the
// photo browser for a stored set (`currentImage` its index, "Edit Photo"), which the editor first
// reprocesses itself ("Preparing..."). Three modes: normal, touch-up and effects. Long work runs
// as jobs on the image set's work queue; results come back to the main thread.
//
// The image set belongs to the editor from its appearance until it disappears, when it is
// cleared (except while the option selector is on top).
class ESImageEditor : public ViewController,
                      public ESPaintingEditor,
                      public ESEffectsViewDelegate,
                      public ProgressReceiver {
  public:
    // `imageSet` and `store` default to the process-wide ones.
    explicit ESImageEditor(ESCapturedImageSet* imageSet = nullptr,
                           ESImageDatabase* store = nullptr);
    ~ESImageEditor() override;

    int32_t currentImage = -1;
    bool imageIsProcessed = false;
    bool imageSelectorShown = false;
    // The photo browser that opened the editor, if any.
    std::shared_ptr<ViewController> browser;
    // The set's final picture with its effect, made ready for the screen by whoever rendered it
    // on the set's queue; shown (once) instead of converting the picture on the main thread.
    void setPreparedPicture(ShownPicture shown) { preparedPicture_ = std::move(shown); }
    // A copy of the set's final mask made there too: the canvas works on it instead of copying
    // the mask on the main thread (used once, while the set's mask still has the same pixels).
    void setPreparedMask(cv::Mat copy) { preparedMask_ = std::move(copy); }

    const std::shared_ptr<ESEditorZoomingScrollView>& imageView() const { return imageView_; }
    const std::shared_ptr<ImageView>& topBarShadow() const { return topBarShadow_; }
    ActivityIndicatorView* activity() override { return activity_.get(); }
    const std::shared_ptr<ESLabelBubbleView>& bubbleView() const { return _bubbleView; }
    const std::shared_ptr<ESEffectsView>& effectsView() const { return _effectsView; }
    const std::shared_ptr<ESBrushView>& brushView() const { return _brushView; }
    const std::shared_ptr<ESSegmentedControl>& segmentedControl() const {
        return segmentedControl_;
    }
    // The buttons of the current mode (null when the mode has none there).
    std::shared_ptr<ESBarButton> leftBarButton() const;
    std::shared_ptr<ESBarButton> rightBarButton() const;
    std::shared_ptr<ESBarButton> refreshButton() const;
    std::shared_ptr<ESBarButton> effectsButton() const;
    std::shared_ptr<ESBarButton> touchupButton() const;
    bool isTouchupMode() const { return _touchupMode; }
    bool isEffectsMode() const { return _effectsMode; }
    int32_t brushImageShown() const { return _brushImageShown; }

    // Screen events.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int orientation) override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }
    // Esc: touch-up ends (strokes kept), effects are cancelled, otherwise the left button's way
    // out (which asks before anything is lost).
    bool escapePressed() override;

    // Modes and buttons.
    void scaleViews(int interfaceOrientation);
    void updateButtons(int interfaceOrientation);
    void activateButtons(bool active);
    void updateTitle();
    void activateTouchupMode(bool active);
    void activateEffectsMode(bool active);

    // Button handlers.
    void onSave();
    void onDone();
    void onRefresh();
    void onTouchup();
    void onTouchupEnded();
    void onUndo();
    void onTouchupInside();
    void onTouchupOutside();
    void onBrushSelected();
    void onEffects();
    void onEffectsCancelled();
    void onEffectsEnded();

    // The effects picker's choice: previews it on the canvas (the set's effect is not touched).
    void onEffectSelected(EffectType code, float value) override;

    // Called by the painting view.
    void undoAvailable(bool available) override;
    void hideBrushView() override;
    // Progress of a reprocessing run: not shown here.
    void updateProgressFromEngine(float) override {}

    void showProcessedImage();
    void processImage();
    void redraw();
    void showTouchupBubble();
    // Shows the callout with capture `which` (0-based: the brush's segment).
    void showBrushImage(int which);
    // Subject pictures the brush chooses from: the set's appearance count.
    int brushPictures() const;
    // Milliseconds on the main loop's clock, truncated to 32 bits (differences wrap).
    uint32_t getCurrentTimeInMs() const;

    // The sheet shown by onDone or onRefresh, while it is shown.
    const std::shared_ptr<class ESActionSheet>& sheet() const { return sheet_; }
    // True while a job of the editor runs on the set's queue.
    bool isBusy() const { return jobsRunning_ > 0; }
    // True from Save until the save's outcome is known.
    bool isSaving() const { return saving_; }
    // How long a save waits for another program that is changing the documents directory
    // before it says so: $NEMBRIX_LOCK_TIMEOUT seconds when set, else 10 seconds.
    static std::chrono::milliseconds saveLockWait();

  private:
    bool isStoredSet() const { return currentImage >= 0; }
    bool canSave() const {
        return !saving_ && (_touchupPerformed || _refreshPerformed || _effectPerformed);
    }
    void refreshSaveButton();
    void placeEffectsView();
    Rect canvasFrame();
    void fitCanvas();
    NavigationController* navigation() const;
    std::shared_ptr<ESImageEditor> self();
    void makeScreenParts();
    void showStoredFinalPicture();
    void leaveCaptureFlow();
    void saveFailed(const struct SaveProblem& problem);
    void hideBubble();
    // The callout's picture when it is ready for the set's current effect; null otherwise.
    ImagePtr readyBrushImage(int which);
    // Makes the callout's picture on the set's queue (it is rebuilt from the blend's pyramids and
    // given the effect: about a render's work) and shows it if the callout still waits for it.
    void makeBrushImage(int which);
    void presentBrushImage(int which);
    void hideBrushViewAfter(double seconds);
    // A sheet with `destructive` running `action`, "Cancel", and first "Save" when `save` is given.
    void showSheet(const std::string& title, const std::string& destructive,
                   std::function<void()> action, std::function<void()> save = {});
    // Runs `job` on the set's queue and `then` on the main thread afterwards.
    void runJob(std::function<void()> job, std::function<void()> then);

    ESCapturedImageSet& _imageSet;
    ESImageDatabase* store_;
    std::shared_ptr<ESEditorZoomingScrollView> imageView_;
    std::shared_ptr<ImageView> topBarShadow_;
    std::shared_ptr<ActivityIndicatorView> activity_;
    std::shared_ptr<ESLabelBubbleView> _bubbleView;
    std::shared_ptr<ESEffectsView> _effectsView;
    std::shared_ptr<ESBrushView> _brushView;
    // The callout's pictures (captures 1..N with the set's effect), made once per effect.
    ImagePtr brushImages_[ImageStitcher::maxAppearances];
    int32_t brushImagesEffect_ = -1;
    bool brushImagesMaking_[ImageStitcher::maxAppearances] = {};
    std::shared_ptr<ESSegmentedControl> segmentedControl_;
    ViewPtr leftBarButton_, rightBarButton_, undoButton_, selectButton_;
    ViewPtr refreshButton_, effectsButton_, touchupButton_, saveButton_;
    std::shared_ptr<ESActionSheet> sheet_;

    bool _touchupMode = false, _effectsMode = false;
    bool _touchupPerformed = false, _refreshPerformed = false, _effectPerformed = false;
    uint32_t _firstBubbleTime = 0;
    uint32_t _brushImageStartTime = 0;
    int32_t _brushImageShown = -1;
    int jobsRunning_ = 0;
    bool saving_ = false;
    std::optional<ShownPicture> preparedPicture_;
    cv::Mat preparedMask_;
};

}  // namespace nembrix
