#pragma once

#include <memory>
#include <string>

#include "imageio/Picture.h"
#include "platform/Bars.h"
#include "platform/CellContainerView.h"
#include "platform/ViewController.h"
#include "sharing/ESShareViewCell.h"
#include "sharing/SharingKit.h"
#include "widgets/ESShareViewDelegate.h"

namespace nembrix {

// One row of the share screen.
struct ShareTarget {
    const char* label;
    const char* buttonTitle;
    const char* icon;
    const char* sharerName;
};
// E-mail, Facebook, Twitter, the photo album, Instagram, the clipboard, another application and
// the file manager, in the order shown.
const std::vector<ShareTarget>& shareTargets();
// Twitter and Instagram take hashtags.
bool doesSharerSupportHashes(const std::string& sharerName);
// "Created in #nembrix \n" for targets with hashtags, else "Created in Nembrix \n".
std::string sharedTextFor(const std::string& sharerName);

// The share screen: lists the targets, and when one is chosen closes and, once gone, hands the
// picture to that target's sharer, passing the kit's events on to the presenter. Its bottom bar
// (shown while Facebook is logged in) logs Facebook out.
class ESShareViewController : public ViewController,
                              public ESShareViewCellDelegate,
                              public SharerDelegate {
  public:
    explicit ESShareViewController(SharingKit& kit = SharingKit::shared());
    ~ESShareViewController() override;

    Picture imageToShare;
    ESShareViewDelegate* sharingDelegate = nullptr;

    void onButtonDown(int itemId, const std::string& sharerName) override;
    void onClose();
    void onLogout();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }

    void sharerStartedSending(Sharer& sharer) override;
    void sharerFinishedSending(Sharer& sharer) override;
    void sharerFailedWithError(Sharer& sharer, const std::string& error,
                               bool shouldRelogin) override;
    void sharerCancelledSending(Sharer& sharer) override;
    void sharerShowBadCredentialsAlert(Sharer& sharer) override;
    void sharerShowOtherAuthorizationErrorAlert(Sharer& sharer) override;

    const std::shared_ptr<TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<NavigationBar>& navigationBar() const { return navigationBar_; }
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    const ViewPtr& topShadow() const { return topShadow_; }
    int numberOfRows() const;
    bool isInstagramPresent() const { return isInstagramPresent_; }

  private:
    void handleFacebookAuthorizationState();
    void handleInterfaceOrientation(int orientation);
    void makeBarButtons(int orientation);
    CellPtr cellForRow(CellContainerView& table, int row);
    void shareChosenTarget();
    void finishSharing();

    SharingKit& kit_;
    std::string sharerName_;
    SharerDelegate* sharerDelegate_ = nullptr;
    std::unique_ptr<Sharer> sharer_;
    bool isInstagramPresent_ = false;
    bool facebookBarShown_ = false;
    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<NavigationBar> navigationBar_;
    std::shared_ptr<Toolbar> toolbar_;
    ViewPtr topShadow_;
};

}  // namespace nembrix
