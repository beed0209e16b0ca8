#pragma once

#include "platform/SystemActionSheet.h"
#include "platform/ViewController.h"

namespace nembrix {

// A full-screen screen that only shows the system's action sheet asking whether to stop, passes
// the answer to its delegate and goes away.
class ESActionSheetViewController : public ViewController {
  public:
    std::shared_ptr<ActionSheetDelegate> delegate;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }
    void actionSheetDidDismiss(SystemActionSheet& sheet, int buttonIndex);
    const std::shared_ptr<SystemActionSheet>& sheet() const { return sheet_; }

  private:
    std::shared_ptr<SystemActionSheet> sheet_;
};

}  // namespace nembrix
