/*
 * Loads a screen's view on first use and runs its appearance callbacks, alone or as part of a
 * modal change. Presenting and dismissing pair two screens: the will callbacks of both run before
 * the slide, the did callbacks from a shared `finish` step, called directly or when the animation
 * ends. The presenter owns the presented screen through `presented_`, while `presenting_` is a
 * plain pointer back that dismissal clears.
 */
#include "platform/ViewController.h"

#include "common/Log.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace nembrix {

bool isLandscape(int o) {
    return o == InterfaceOrientationLandscapeLeft || o == InterfaceOrientationLandscapeRight;
}

ViewController::ViewController() = default;
ViewController::~ViewController() {
    // The view can outlive its screen, for instance when a superview still holds it. The back
    // pointer is cleared only if it still names this screen, since the view may belong to another
    // by now.
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
}

const ViewPtr& ViewController::view() {
    if (!view_) {
        // An override of loadView may leave no view, so a plain one fills in. `view_` is set
        // before viewDidLoad, which can therefore call view() without loading again.
        loadView();
        if (!view_)
            setView(View::create<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr view) {
    view_ = std::move(view);
    if (view_)
        view_->setViewController(this);
}

void ViewController::loadView() {
    auto v = View::create<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::white());
    setView(v);
}

void ViewController::beginAppearance(bool animated) {
    // Forces loading first, so viewDidLoad comes before viewWillAppear.
    view();
    viewWillAppear(animated);
}
void ViewController::endAppearance(bool animated) {
    // Set before the callback, so isVisible() is already true inside viewDidAppear.
    visible_ = true;
    viewDidAppear(animated);
    // A screen that appeared while the device was turned (or that cannot be shown turned) sets
    // the interface's orientation now, not at the next turn.
    Application::shared().attemptRotationToDeviceOrientation();
}
void ViewController::beginDisappearance(bool animated) {
    viewWillDisappear(animated);
}
void ViewController::endDisappearance(bool animated) {
    visible_ = false;
    viewDidDisappear(animated);
}

NavigationController* ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller asking for its own gets the
    // enclosing one or null.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    if (!controller)
        return;
    if (presented_) {
        ESLog("Warning: attempt to present a screen on a screen that already presents one");
        return;
    }
    Window* window = view()->window();
    if (!window)
        window = Application::shared().window().get();
    if (!window) {
        ESLog("Warning: attempt to present a screen whose view is not in a window");
        return;
    }
    presented_ = controller;
    controller->presenting_ = this;
    ViewPtr v = controller->view();
    Rect full = window->bounds();
    v->setFrame(full);
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    beginDisappearance(animated);
    controller->beginAppearance(animated);
    window->addSubview(v);
    // The strong references keep both screens alive until the slide has ended.
    auto finish = [self = shared_from_this(), controller, animated, completion] {
        self->endDisappearance(animated);
        controller->endAppearance(animated);
        if (completion)
            completion();
    };
    if (!animated)
        return finish();
    // Placed one window height below, outside the animation, as its starting point: in a 320 by
    // 480 window the centre goes from (160, 720) to (160, 240).
    v->setCenter({full.midX(), full.midY() + full.height()});
    animate(
        0.3, [&] { v->setCenter(full.center()); }, [finish](bool) { finish(); });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        if (presenting_)
            return presenting_->dismissViewController(animated, std::move(completion));
        return;
    }
    auto controller = presented_;
    ViewPtr v = controller->view();
    controller->beginDisappearance(animated);
    beginAppearance(animated);
    auto finish = [self = shared_from_this(), controller, v, animated, completion] {
        v->removeFromSuperview();
        controller->endDisappearance(animated);
        controller->presenting_ = nullptr;
        // Cleared before endAppearance, so viewDidAppear can present another screen at once. Until
        // then `presented_` makes a new presentation fail.
        self->presented_.reset();
        self->endAppearance(animated);
        if (completion)
            completion();
    };
    if (!animated)
        return finish();
    Rect f = v->frame();
    animate(
        0.3,
        [&] {
            v->setCenter({f.midX(), f.midY() + f.height()});
        },
        [finish](bool) { finish(); });
}

}  // namespace nembrix
