#pragma once

#include <functional>
#include <memory>

#include "capture/ESSlidingOverlay.h"
#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

namespace nembrix {

class ESAppGratisFeatureEnabler;
class ESAppGratisViewController;

class ESInfoViewControllerDelegate {
  public:
    virtual ~ESInfoViewControllerDelegate() = default;
    virtual void onOverlayHidden() = 0;
    // The "Keyboard and mouse" button was touched (only shown where the controls are offered).
    virtual void onControlsRequested() {}
};

// Opens the promotion: the service's own application when the system can open its address, the
// promotion panel (made by `showPanel`) otherwise. Nothing unless the flag is on.
void openPromotion(bool enabled, const std::function<void()>& showPanel);

// The info overlay over the capture screen: how to take the three pictures, a button to the
// product's web page and the promotion button (shown only when the promotion flag is on). A touch
// anywhere hides it.
class ESInfoViewController : public ViewController {
  public:
    // `enabler` defaults to the process-wide promotion flag.
    explicit ESInfoViewController(ESAppGratisFeatureEnabler* enabler = nullptr);
    ~ESInfoViewController() override;

    std::weak_ptr<ESInfoViewControllerDelegate> delegate;
    const std::shared_ptr<Button>& infoButton() const { return infoButton_; }
    const std::shared_ptr<Button>& appGratisButton() const { return appGratisButton_; }
    const std::shared_ptr<Button>& controlsButton() const { return controlsButton_; }
    const ViewPtr& shadowView() const { return sliding_->shadowView(); }
    bool appGratisEnabled() const { return appGratisEnabled_; }
    const std::shared_ptr<ESAppGratisViewController>& appGratis() const { return appGratis_; }

    void loadView() override;
    void viewDidLoad() override;

    // The card's words and steps for sets of `count` appearances (2 to 5).
    void setAppearances(int count);
    const std::shared_ptr<Label>& stepsLabel() const { return steps_; }
    void showInfoOverlay(bool animated, std::function<void()> completion);
    void hideInfoOverlay(bool animated, std::function<void()> completion);
    void onTouchupInside();
    void onInfoTouched();
    void onAppGratisTouched();
    void showAppGratisPanel();

  private:
    ESAppGratisFeatureEnabler* enabler_;
    std::unique_ptr<ESSlidingOverlay> sliding_;
    std::shared_ptr<Button> infoButton_, appGratisButton_, controlsButton_;
    std::shared_ptr<Label> tagline_, steps_;
    std::shared_ptr<ESAppGratisViewController> appGratis_;
    bool appGratisEnabled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The promotion panel: a text, a close button and a button to the service's download page.
class ESAppGratisViewController : public ViewController {
  public:
    ~ESAppGratisViewController() override;
    void loadView() override;
    void show(View& parent, bool animated);
    void hide(bool animated, std::function<void()> completion = {});
    void onClose() { hide(true); }
    void onPromotion();
    const std::shared_ptr<Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<Button>& promotionButton() const { return promotionButton_; }

  private:
    std::unique_ptr<ESSlidingOverlay> sliding_;
    std::shared_ptr<Button> closeButton_, promotionButton_;
};

}  // namespace nembrix
