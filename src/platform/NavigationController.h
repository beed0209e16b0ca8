#pragma once

#include "platform/Bars.h"
#include "platform/ViewController.h"

namespace nembrix {

// A stack of screens with a navigation bar on top and an optional tool bar below. Pushing slides
// the new screen in from the right over 0.3 s when animated; popping slides it out.
class NavigationController : public ViewController {
  public:
    explicit NavigationController(ViewControllerPtr root = nullptr);

    void pushViewController(ViewControllerPtr controller, bool animated);
    ViewControllerPtr popViewController(bool animated);
    void popToViewController(const ViewController* controller, bool animated);
    void popToRootViewController(bool animated);
    void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated);
    const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
    ViewController* topViewController() const {
        return stack_.empty() ? nullptr : stack_.back().get();
    }

    const std::shared_ptr<NavigationBar>& navigationBar() {
        view();
        return bar_;
    }
    const std::shared_ptr<Toolbar>& toolbar() {
        view();
        return toolbar_;
    }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    void setToolbarHidden(bool hidden, bool animated = false);
    // Puts the top screen's items into the bars again (after a screen changed them).
    void refreshBars();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

  private:
    Rect contentFrame() const;
    // Replaces the shown screen `from` by `to`, sliding by `direction` (+1 in from the right).
    void transition(ViewControllerPtr from, ViewControllerPtr to, bool animated, int direction,
                    std::vector<ViewControllerPtr> removed);

    std::vector<ViewControllerPtr> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<View> content_;
};

}  // namespace nembrix
