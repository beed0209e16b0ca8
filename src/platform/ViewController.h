#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BarItems.h"
#include "platform/View.h"

namespace nembrix {

class NavigationController;

enum InterfaceOrientation : int {
    InterfaceOrientationPortrait = 1,
    InterfaceOrientationPortraitUpsideDown = 2,
    InterfaceOrientationLandscapeLeft = 4,
    InterfaceOrientationLandscapeRight = 3,
};
enum InterfaceOrientationMask : unsigned {
    OrientationMaskPortrait = 1 << 1,
    OrientationMaskPortraitUpsideDown = 1 << 2,
    OrientationMaskLandscapeRight = 1 << 3,
    OrientationMaskLandscapeLeft = 1 << 4,
    OrientationMaskAll = 0x1e,
};
bool isLandscape(int interfaceOrientation);

// A screen: owns its main view (made on first use) and hears when it appears, disappears and
// turns. Screens are presented modally over each other or stacked in a navigation controller.
class ViewController : public std::enable_shared_from_this<ViewController> {
  public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const ViewPtr& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(ViewPtr view);

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    // Around each layout pass of the main view (after its size changed, or when asked).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Memory is short: drop what can be made again.
    virtual void didReceiveMemoryWarning() {}
    virtual void willRotateToInterfaceOrientation(int, double) {}
    virtual void willAnimateRotationToInterfaceOrientation(int, double) {}
    virtual void didRotateFromInterfaceOrientation(int) {}
    // Esc on this screen when no control on screen has it as its key: go back, cancel or close
    // as the screen's own way back does (asking first where leaving would lose something); true
    // when the screen did something.
    virtual bool escapePressed() { return false; }
    virtual unsigned supportedInterfaceOrientations() const { return OrientationMaskPortrait; }
    virtual bool shouldAutorotate() const { return true; }

    // Runs the appearance callbacks (will, then did) and tracks whether the screen is shown.
    void beginAppearance(bool animated);
    void endAppearance(bool animated = false);
    void beginDisappearance(bool animated);
    void endDisappearance(bool animated = false);
    bool isVisible() const { return visible_; }

    // Modal presentation over the whole window; `animated` slides the screen up over 0.3 s.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presents, or this screen when it presents nothing.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }

    NavigationController* navigationController() const;
    void setParent(ViewController* parent) { parent_ = parent; }
    ViewController* parent() const { return parent_; }

    std::string title;
    NavigationItem& navigationItem() { return navigationItem_; }
    std::vector<BarButtonItem> toolbarItems;

  private:
    ViewPtr view_;
    bool visible_ = false;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    ViewController* parent_ = nullptr;
    NavigationItem navigationItem_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace nembrix
