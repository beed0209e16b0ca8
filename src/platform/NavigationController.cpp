/*
 * Keeps a stack of view controllers and shows the view of the last one in a content view that lies
 * beneath a navigation bar and a tool bar. Each stack change is made at once; if the view is
 * loaded, transition() then swaps the screens' views, sends the appearance calls and updates the
 * bars. Before loading, the stack alone changes and loadView() later installs whichever screen is
 * on top. The container's own appearance callbacks go on to the top screen, so transition() sends
 * such calls itself just when the container is already visible.
 */
#include "platform/NavigationController.h"

#include "platform/Screen.h"

namespace nembrix {

NavigationController::NavigationController(ViewControllerPtr root) {
    if (root) {
        // Must come before the move, which leaves root empty.
        root->setParent(this);
        stack_.push_back(std::move(root));
    }
}

void NavigationController::loadView() {
    Rect b = Screen::main().bounds();
    auto v = View::create<View>(b);
    v->setBackgroundColor(Color::black());
    content_ = View::create<View>(b);
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    bar_ = View::create<NavigationBar>(Rect{0, 0, b.width(), 44});
    toolbar_ = View::create<Toolbar>(Rect{0, b.height() - 44, b.width(), 44});
    toolbar_->setHidden(true);
    // The content spans the full height, 44-point strips included, so the bars are added after it
    // to lie on top.
    v->addSubview(content_);
    v->addSubview(bar_);
    v->addSubview(toolbar_);
    setView(v);
    // Sends no appearance calls here; the top screen gets them through viewWillAppear() and
    // viewDidAppear().
    if (!stack_.empty()) {
        auto top = stack_.back()->view();
        top->setFrame(contentFrame());
        top->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        content_->addSubview(top);
        refreshBars();
    }
}

Rect NavigationController::contentFrame() const {
    // Bounds, not frame: the result is used as the frame of a subview of content_. Needs
    // loadView() to have run.
    return content_->bounds();
}

void NavigationController::refreshBars() {
    // bar_ is null until loadView(). With an empty stack the bars keep their last items.
    if (!bar_ || stack_.empty())
        return;
    auto& top = *stack_.back();
    NavigationItem item = top.navigationItem();
    // item is a copy, so falling back to the controller's title leaves its own navigation item
    // unchanged.
    if (item.title.empty())
        item.title = top.title;
    bar_->setItem(item);
    toolbar_->setItems(top.toolbarItems);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    // The accessor loads the view first, so this works before the container has been shown.
    navigationBar()->setHidden(hidden);
}
void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbar()->setHidden(hidden);
}

void NavigationController::transition(ViewControllerPtr from, ViewControllerPtr to, bool animated,
                                      int direction, std::vector<ViewControllerPtr> removed) {
    // Makes sure content_ exists before contentFrame() reads it.
    view();
    // Read once, so the begin and end calls stay paired even if visibility changes during the
    // slide.
    bool shown = isVisible();
    Rect f = contentFrame();
    if (to) {
        auto v = to->view();
        v->setFrame(f);
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        if (shown)
            to->beginAppearance(animated);
        content_->addSubview(v);
    }
    if (from && shown)
        from->beginDisappearance(animated);
    refreshBars();
    // Captures copies because an animated slide ends after this function has returned; they also
    // keep both screens alive until then.
    auto finish = [from, to, shown, animated, removed] {
        if (from && from != to) {
            from->view()->removeFromSuperview();
            if (shown)
                from->endDisappearance(animated);
        }
        if (to && shown)
            to->endAppearance(animated);
        // Parents are cleared last, so a leaving screen still has its parent during
        // endDisappearance().
        for (auto& r : removed)
            r->setParent(nullptr);
    };
    if (!animated || !from || !to)
        return finish();
    // With a width of 320 and direction +1, the new view starts centred at x = 480 and ends at
    // 160, while the old one goes from 160 to -160. Direction -1 mirrors this.
    to->view()->setCenter({f.midX() + direction * f.width(), f.midY()});
    animate(
        0.3,
        [&] {
            to->view()->setCenter(f.center());
            from->view()->setCenter({f.midX() - direction * f.width(), f.midY()});
        },
        [finish, from, f](bool) {
            // Undoes the slide's offset on the old view. The flag is ignored, so cleanup follows
            // however the animation ended.
            from->view()->setCenter(f.center());
            finish();
        });
}

void NavigationController::pushViewController(ViewControllerPtr controller, bool animated) {
    if (!controller)
        return;
    controller->setParent(this);
    ViewControllerPtr from = stack_.empty() ? nullptr : stack_.back();
    // Must precede transition(), whose refreshBars() reads the new top from stack_.
    stack_.push_back(controller);
    if (isViewLoaded())
        transition(from, controller, animated, +1, {});
}

ViewControllerPtr NavigationController::popViewController(bool animated) {
    // The root screen is not popped; null tells the caller that nothing left the stack.
    if (stack_.size() < 2)
        return nullptr;
    ViewControllerPtr from = stack_.back();
    stack_.pop_back();
    if (isViewLoaded())
        transition(from, stack_.back(), animated, -1, {from});
    else
        from->setParent(nullptr);
    return from;
}

void NavigationController::popToViewController(const ViewController* controller, bool animated) {
    auto it =
        std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
    // Does nothing for a controller that is not on the stack or is already on top.
    if (it == stack_.end() || it + 1 == stack_.end())
        return;
    ViewControllerPtr from = stack_.back();
    // Copied before the erase drops them. Going from four screens back to the second removes the
    // third and fourth; just the fourth was on view, so it alone slides out.
    std::vector<ViewControllerPtr> removed(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    if (isViewLoaded())
        transition(from, stack_.back(), animated, -1, removed);
}

void NavigationController::popToRootViewController(bool animated) {
    if (!stack_.empty())
        popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers,
                                              bool animated) {
    ViewControllerPtr from = stack_.empty() ? nullptr : stack_.back();
    std::vector<ViewControllerPtr> removed;
    // Screens that are also in the new list are left out, so they keep their parent.
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            removed.push_back(c);
    stack_ = std::move(controllers);
    for (auto& c : stack_)
        c->setParent(this);
    // An empty new list gives null here, and transition() then takes the old view away without a
    // slide.
    ViewControllerPtr to = stack_.empty() ? nullptr : stack_.back();
    if (isViewLoaded() && from != to)
        transition(from, to, animated, +1, removed);
}

void NavigationController::viewWillAppear(bool a) {
    if (!stack_.empty())
        stack_.back()->beginAppearance(a);
}
void NavigationController::viewDidAppear(bool a) {
    if (!stack_.empty())
        stack_.back()->endAppearance(a);
}
void NavigationController::viewWillDisappear(bool a) {
    if (!stack_.empty())
        stack_.back()->beginDisappearance(a);
}
void NavigationController::viewDidDisappear(bool a) {
    if (!stack_.empty())
        stack_.back()->endDisappearance(a);
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    return stack_.empty() ? OrientationMaskPortrait
                          : stack_.back()->supportedInterfaceOrientations();
}

}  // namespace nembrix
