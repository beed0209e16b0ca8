/*
 * Shows the list of share targets, remembers the one picked, and runs it once the screen has gone.
 * A tap reaches onButtonDown, which stores the target's name and dismisses; viewDidDisappear then
 * makes the sharer for that name and starts it with this controller as its delegate. An empty
 * sharerName_ means nothing was chosen. The layout depends on the orientation and the Facebook
 * login, so handleFacebookAuthorizationState has to run before handleInterfaceOrientation, which
 * reads facebookBarShown_ to divide the height.
 */
#include "sharing/ESShareViewController.h"

#include "common/Log.h"
#include "platform/Animation.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemActionSheet.h"
#include "widgets/ESBarButton.h"

namespace nembrix {

namespace {

constexpr double kRowHeight = 50;
constexpr double kShadowHeight = 4;
// Where Instagram stands in shareTargets().
constexpr size_t kInstagramRow = 4;
constexpr double kFacebookBarFade = 0.5;

BarMetrics metricsFor(int orientation) {
    return isLandscape(orientation) ? BarMetrics::LandscapePhone : BarMetrics::Default;
}

}  // namespace

// Built once, in display order. kInstagramRow is an index into this list, so adding or removing an
// entry before Instagram means changing it as well.
const std::vector<ShareTarget>& shareTargets() {
    static const std::vector<ShareTarget> targets = {
        {"Email", "Send", "shareMailIcon", kEmailSharer},
        {"Facebook", "Share", "shareFcbkIcon", kFacebookSharer},
        {"Twitter", "Share", "shareTwitterIcon", kTwitterSharer},
        {"Save to Photo Album", "Save", "shareCameraIcon", kPhotoAlbumSharer},
        {"Instagram", "Share", "shareInstagramIcon", kInstagramSharer},
        {"Copy to Clipboard", "Copy", "shareCameraIcon", kCopySharer},
        {"Open With...", "Open", "shareCameraIcon", kOpenWithSharer},
        {"Show in Folder", "Show", "shareCameraIcon", kShowInFolderSharer},
    };
    return targets;
}

bool doesSharerSupportHashes(const std::string& sharerName) {
    return sharerName == kTwitterSharer || sharerName == kInstagramSharer;
}

// Twitter and Instagram get the name as a hashtag; any other sharer name, known or not, gets the
// plain sentence.
std::string sharedTextFor(const std::string& sharerName) {
    return doesSharerSupportHashes(sharerName) ? "Created in #nembrix \n" : "Created in Nembrix \n";
}

ESShareViewController::ESShareViewController(SharingKit& kit) : kit_(kit) {}

ESShareViewController::~ESShareViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Eight rows with Instagram, seven without. cellForRow leaves out the same entry, so the two must
// change together.
int ESShareViewController::numberOfRows() const {
    return static_cast<int>(shareTargets().size()) - (isInstagramPresent_ ? 0 : 1);
}

void ESShareViewController::viewDidLoad() {
    const ViewPtr& root = view();
    root->setBackgroundPattern(Image::named("backgroundSmall"));
    NotificationCenter::defaultCenter().addObserver(
        this, kShareViewCellPrepareForReuseNotification, [](const Notification& n) {
            // The object is the cell that posted; only cells of this screen's list post here
            // while it is shown, and a cell forgets its row and delegate either way.
            auto* cell =
                const_cast<ESShareViewCell*>(static_cast<const ESShareViewCell*>(n.object));
            // With these cleared, a tap on the cell's button does nothing until cellForRow binds
            // the cell to a row again.
            cell->itemId = -1;
            cell->delegate = nullptr;
        });
    const Rect b = root->bounds();
    tableView_ = View::create<TableView>(b);
    tableView_->rowHeight = kRowHeight;
    tableView_->setBackgroundPattern(Image::named("backgroundSmall"));
    tableView_->numberOfItems = [this] { return numberOfRows(); };
    tableView_->cellForItem = [this](CellContainerView& table, int row) {
        return cellForRow(table, row);
    };
    navigationBar_ = View::create<NavigationBar>(Rect{0, 0, b.width(), 44});
    topShadow_ = View::create<View>(Rect{0, 44, b.width(), kShadowHeight});
    topShadow_->setBackgroundPattern(Image::named("topBarShadow"));
    toolbar_ = View::create<Toolbar>(Rect{0, b.height() - 44, b.width(), 44});
    root->addSubview(tableView_);
    root->addSubview(navigationBar_);
    root->addSubview(topShadow_);
    root->addSubview(toolbar_);
    // Asked once, when the view loads. numberOfRows and cellForRow both rely on the answer, and
    // the reloadData in viewWillAppear applies it to the table.
    isInstagramPresent_ = Application::shared().canOpenURL("instagram://app");
    sharerName_.clear();
}

// Login and orientation are read afresh at each appearance, as either may have changed since the
// last one. The table is reloaded last, when its frame is final.
void ESShareViewController::viewWillAppear(bool) {
    tableView_->setScrollsToTop(true);
    view()->bringSubviewToFront(toolbar_.get());
    const int orientation = Application::shared().statusBarOrientation();
    makeBarButtons(orientation);
    handleFacebookAuthorizationState();
    handleInterfaceOrientation(orientation);
    tableView_->reloadData();
}

void ESShareViewController::willAnimateRotationToInterfaceOrientation(int orientation, double) {
    handleInterfaceOrientation(orientation);
    tableView_->reloadData();
    makeBarButtons(orientation);
}

void ESShareViewController::makeBarButtons(int orientation) {
    const BarMetrics metrics = metricsFor(orientation);
    NavigationItem item;
    item.title = "Share";
    if (auto close = ESBarButton::buttonWithText(
            "Close", 70, this, [this](Control&) { onClose(); }, 0, metrics)) {
        item.leftItems.push_back(
            BarButtonItem::withCustomView(ESBarButton::withKey(close, {kKeyEscape})));
    }
    navigationBar_->setBarMetrics(metrics);
    navigationBar_->setItem(item);
    std::vector<BarButtonItem> items{BarButtonItem::flexibleSpace()};
    if (auto logout = ESBarButton::toolbarButtonWithText(
            "Logout from Facebook", 180, this, [this](Control&) { onLogout(); }, 0, metrics)) {
        items.push_back(BarButtonItem::withCustomView(logout));
    }
    toolbar_->setBarMetrics(metrics);
    toolbar_->setItems(std::move(items));
}

// Sets only the toolbar's visibility and facebookBarShown_. The table's frame does not follow
// until handleInterfaceOrientation runs, which both callers do next.
void ESShareViewController::handleFacebookAuthorizationState() {
    if (kit_.isFacebookAuthorized()) {
        ESLog("Facebook is already authorized");
        facebookBarShown_ = true;
        toolbar_->setHidden(false);
        if (toolbar_->alpha() < 1) {
            animate(kFacebookBarFade, [this] { toolbar_->setAlpha(1); });
        }
    } else {
        ESLog("Facebook is not yet authorized");
        facebookBarShown_ = false;
        // A fade-in still running could go on showing the bar, so it is dropped before the alpha
        // is set to 0.
        toolbar_->removeAllAnimations();
        toolbar_->setAlpha(0);
        toolbar_->setHidden(true);
    }
}

// Stacks the navigation bar, the table and, when shown, the toolbar. In a view 480 high with a
// status bar of 20 and bars of 44, the table starts at 64 and is 372 high with the toolbar, 416
// without. The shadow shares the table's top edge and lies over its first 4 units.
void ESShareViewController::handleInterfaceOrientation(int orientation) {
    const Rect b = view()->bounds();
    const double height = barHeightForOrientation(orientation);
    const Rect bar = navigationBar_->frame();
    // The screen's content starts below the status bar, which the window draws over its top.
    const double top = Application::shared().statusBarFrame().height();
    navigationBar_->setFrame({bar.x(), top, b.width(), height});
    topShadow_->setFrame({bar.x(), top + height, b.width(), kShadowHeight});
    double bottom = b.height();
    if (facebookBarShown_) {
        toolbar_->setFrame({0, b.height() - height, b.width(), height});
        bottom = b.height() - height;
    }
    tableView_->setFrame({bar.x(), top + height, b.width(), bottom - top - height});
}

CellPtr ESShareViewController::cellForRow(CellContainerView& table, int row) {
    auto cell = std::dynamic_pointer_cast<ESShareViewCell>(
        table.dequeueReusableCell(ESShareViewCell::kReuseIdentifier));
    if (!cell) {
        cell = ESShareViewCell::cellFromNib(table.bounds().width(), kRowHeight);
    }
    // Instagram's row only where Instagram is: the rows after it move up otherwise.
    size_t index = static_cast<size_t>(row);
    // Without Instagram, row 3 is still index 3, but row 4 becomes index 5, "Copy to Clipboard".
    if (!isInstagramPresent_ && index >= kInstagramRow)
        ++index;
    const ShareTarget& target = shareTargets()[index];
    // A reused cell still carries its earlier row's content, so every field is set here. itemId is
    // the row on screen, not the index in shareTargets().
    cell->delegate = this;
    cell->itemId = row;
    cell->sharerName = target.sharerName;
    cell->label()->setText(target.label);
    cell->imageView()->setImage(Image::named(target.icon));
    cell->button()->setTitle(target.buttonTitle);
    return cell;
}

// The name is copied before the dismissal, because the parameter refers to the cell's own string
// and viewDidDisappear needs the choice later.
void ESShareViewController::onButtonDown(int itemId, const std::string& sharerName) {
    ESLog("item %d down", itemId);
    sharerName_ = sharerName;
    dismissViewController(true);
    if (sharingDelegate) {
        sharingDelegate->sharingStarted();
    }
}

// With the name cleared, the viewDidDisappear that follows shares nothing.
void ESShareViewController::onClose() {
    sharerName_.clear();
    dismissViewController(true);
}

void ESShareViewController::onLogout() {
    kit_.logoutFacebook();
    std::make_shared<AlertView>("Logout successful", "Nembrix has been logged out from Facebook",
                                "Close")
        ->show();
    // The toolbar is hidden first; the layout after it then gives the toolbar's height to the
    // table.
    handleFacebookAuthorizationState();
    handleInterfaceOrientation(Application::shared().statusBarOrientation());
    tableView_->reloadData();
}

void ESShareViewController::viewDidDisappear(bool) {
    shareChosenTarget();
}

// Runs at every disappearance, with or without a choice. The sharer is given its delegate and item
// before share() starts it. The name and the picture are dropped at the end either way, so one
// choice is shared once and imageToShare has to be set again for the next showing.
void ESShareViewController::shareChosenTarget() {
    if (!sharerName_.empty()) {
        sharer_ = kit_.makeSharer(sharerName_);
        if (sharer_) {
            sharerDelegate_ = sharer_->delegate();
            sharer_->setDelegate(this);
            sharer_->setItem({imageToShare, sharedTextFor(sharerName_)});
            sharer_->share();
        }
    }
    sharerName_.clear();
    sharerDelegate_ = nullptr;
    imageToShare = Picture();
}

// Reached after success, failure and cancelling alike, so sharingFinished alone does not tell the
// delegate which it was.
void ESShareViewController::finishSharing() {
    if (sharingDelegate) {
        sharingDelegate->sharingFinished();
    }
}

void ESShareViewController::sharerStartedSending(Sharer& sharer) {
    if (sharerDelegate_) {
        sharerDelegate_->sharerStartedSending(sharer);
    }
}

void ESShareViewController::sharerFinishedSending(Sharer& sharer) {
    if (sharerDelegate_) {
        sharerDelegate_->sharerFinishedSending(sharer);
    }
    finishSharing();
}

void ESShareViewController::sharerFailedWithError(Sharer& sharer, const std::string& error,
                                                  bool shouldRelogin) {
    if (sharerDelegate_) {
        sharerDelegate_->sharerFailedWithError(sharer, error, shouldRelogin);
    }
    finishSharing();
}

void ESShareViewController::sharerCancelledSending(Sharer& sharer) {
    if (sharerDelegate_) {
        sharerDelegate_->sharerCancelledSending(sharer);
    }
    finishSharing();
}

// Unlike the finished, failed and cancelled callbacks, the two alert callbacks do not call
// finishSharing.
void ESShareViewController::sharerShowBadCredentialsAlert(Sharer& sharer) {
    if (sharerDelegate_) {
        sharerDelegate_->sharerShowBadCredentialsAlert(sharer);
    }
}

void ESShareViewController::sharerShowOtherAuthorizationErrorAlert(Sharer& sharer) {
    if (sharerDelegate_) {
        sharerDelegate_->sharerShowOtherAuthorizationErrorAlert(sharer);
    }
}

}  // namespace nembrix
