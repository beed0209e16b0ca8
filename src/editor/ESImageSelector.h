#pragma once

#include <memory>

#include "platform/ActivityIndicatorView.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

namespace nembrix {

class ESCapturedImageSet;
class ESImageEditor;

// Option rectangles of the selector for a view of `viewSize`, in whole points.
struct ImageSelectorLayout {
    Rect option1, option2, label;
    Point activityCenter;
};
ImageSelectorLayout imageSelectorLayout(Size viewSize, bool landscape, bool portraitPicture);

// Without a background the engine proposes two complete placements. This screen shows both and
// lets the user tap the one that looks right; the choice becomes the set's final mask, the set is
// rendered on its work queue, and the flow goes back to the editor.
class ESImageSelector : public ViewController {
  public:
    // `imageSet` defaults to the process-wide set.
    explicit ESImageSelector(ESCapturedImageSet* imageSet = nullptr);

    std::weak_ptr<ESImageEditor> editor;

    const std::shared_ptr<ImageView>& image1() const { return image1_; }
    const std::shared_ptr<ImageView>& image2() const { return image2_; }
    const std::shared_ptr<Button>& button1() const { return button1_; }
    const std::shared_ptr<Button>& button2() const { return button2_; }
    const ViewPtr& view1() const { return view1_; }
    const ViewPtr& view2() const { return view2_; }
    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<ActivityIndicatorView>& activity() const { return activity_; }
    // True while a choice is being rendered.
    bool isChoosing() const { return choicesRunning_ > 0; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }
    // Esc: the photo's way out through the editor below (a question first).
    bool escapePressed() override;

    void layoutForOrientation(int interfaceOrientation);
    void onImageTouchDown(int option);
    void onImageDragExit(int option);
    void onImageTouchUpOutside(int option);
    void onImage1Clicked();
    void onImage2Clicked();
    // Pops back to the first screen of the stack for which `isOfClass` holds.
    void popToFirstObjectOfClass(const std::function<bool(const ViewController&)>& isOfClass,
                                 bool animated);

  private:
    void choose(int option);
    void setPressedLook(int option, bool pressed);

    ESCapturedImageSet& _imageSet;
    bool _touchCancelled = false;
    int choicesRunning_ = 0;
    std::shared_ptr<ImageView> image1_, image2_;
    std::shared_ptr<Button> button1_, button2_;
    ViewPtr view1_, view2_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<ActivityIndicatorView> activity_;
};

}  // namespace nembrix
