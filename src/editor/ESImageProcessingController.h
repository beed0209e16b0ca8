#pragma once

#include <atomic>
#include <memory>

#include "ImageProcessing/EngineHooks.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

namespace nembrix {

// The processing alert's message when the pictures themselves could not be read.
inline constexpr const char* kPicturesUnreadable =
    "The pictures of this photo can't be read: their files are missing or damaged.";

class ESCapturedImageSet;
class ESImageEditor;
class ESActionSheet;

// The screen shown while the engine processes a freshly captured set: a turning activity picture,
// a progress band fed by the engine, and a cancel button. When the run ends it returns to the
// editor below it (with a background), opens the option selector (without one), or closes the
// whole capture flow with an alert (failure; no alert when the user stopped it).
//
// The run is one job on the set's work queue; progress reaches the screen synchronously (the job
// waits while the band is updated), results asynchronously.
class ESImageProcessingController : public ViewController, public ProgressReceiver {
  public:
    // `imageSet` defaults to the process-wide set.
    explicit ESImageProcessingController(ESCapturedImageSet* imageSet = nullptr);

    int32_t currentImage = -1;
    std::weak_ptr<ESImageEditor> editor;

    const ViewPtr& progressIndicator() const { return progressIndicator_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ImageView>& progressView() const { return progressView_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<Label>& processingLabel() const { return processingLabel_; }
    // The cancel sheet while it is shown.
    const std::shared_ptr<ESActionSheet>& cancelSheet() const { return cancelSheet_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }

    void onCancel();
    void updateUiForOrientation(int interfaceOrientation);
    void enableActivityAnimation(bool enable);
    // From any thread: shows `fraction` and returns once it is shown.
    void updateProgressFromEngine(float fraction) override;
    void doUpdateProgress(float fraction);
    void showImageSelectionDialog();

  private:
    void startProcessing();
    void processingSucceeded(bool withBackground);
    void processingFailed();

    ESCapturedImageSet& _imageSet;
    ViewPtr progressIndicator_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<ImageView> progressView_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<Label> processingLabel_;
    std::shared_ptr<ESActionSheet> cancelSheet_;
    // The user's cancel, kept here too: the engine forgets a stop request made before its run
    // starts, and a cancel must never be lost.
    std::atomic<bool> cancelRequested_{false};
};

}  // namespace nembrix
