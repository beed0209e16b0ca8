/*
 * Routes fingers and keys to the views of a window, and turns its content when the orientation
 * changes. A finger that lands on a view gets an entry in `touches_` and one in `routes_`, which
 * lists the interceptors above the hit view and the one that took the touch over, if any. Moves go
 * to the hit view until an interceptor takes over; from then on that interceptor gets them, and
 * the hit view is told its touch was cancelled. Lifting or cancelling ends in `finish`, which
 * drops the route. A turn needs prepareTurn first and finishTurn after it, since the second
 * restores what the first saved.
 */
#include "platform/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.h"
#include "platform/ScrollView.h"
#include "platform/StatusBar.h"
#include "platform/TouchInterceptor.h"
#include "platform/ViewController.h"

namespace nembrix {

Window::Window(const Rect& frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (root_)
        root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    if (!root_)
        return;
    auto view = root_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The view joins the window between the two appearance calls, so viewWillAppear runs before it
    // is added and viewDidAppear after.
    root_->beginAppearance(false);
    addSubview(view);
    root_->endAppearance();
}

void Window::setStatusBar(ViewPtr statusBar) {
    statusBar_ = std::move(statusBar);
    setNeedsLayout();
}

void Window::layoutSubviews() {
    if (statusBar_)
        statusBar_->setFrame({0, 0, bounds().width(), kStatusBarHeight});
}

bool Window::statusBarTakes(Point p) const {
    return statusBar_ && !statusBar_->isHidden() && statusBar_->alpha() > 0 &&
           statusBar_->frame().contains(p);
}

namespace {
// The frontmost shown scroll view under `view` (itself included) that scrolls to the top.
ScrollView* frontmostScrollingToTop(View& view) {
    if (view.isHidden() || view.alpha() <= 0)
        return nullptr;
    // Later subviews lie in front, hence the reverse walk. Children are tried before the view
    // itself, so a scroll view nested in another wins over the outer one.
    auto children = view.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (ScrollView* found = frontmostScrollingToTop(**it))
            return found;
    auto* scroll = dynamic_cast<ScrollView*>(&view);
    return scroll && scroll->scrollsToTop() ? scroll : nullptr;
}
}  // namespace

void Window::scrollToTop() {
    // The horizontal offset is kept; only the vertical one goes to zero, animated.
    if (ScrollView* scroll = frontmostScrollingToTop(*this))
        scroll->setContentOffset({scroll->contentOffset().x, 0}, true);
}

Event Window::eventFor(const TouchPtr&) const {
    Event e;
    e.timestamp = RunLoop::main().now();
    // Holds the fingers tracked at this moment. Callers that end a touch build the event before
    // erasing it, so the lifted finger is still listed.
    for (auto& [id, t] : touches_)
        e.allTouches.push_back(t);
    return e;
}

void Window::touchDown(int identifier, Point p, int tapCount) {
    // A second down for a finger already tracked is ignored, so its route and start stay as they
    // were.
    if (touches_.count(identifier) || statusBarTouches_.count(identifier))
        return;
    // Hit-testing sees the views where the next frame shows them, as the user does.
    layoutIfNeeded();
    // Kept apart from `touches_`, so this finger's moves find no touch and reach no view; touchUp
    // decides what it does.
    if (statusBarTakes(p)) {
        statusBarTouches_.insert(identifier);
        return;
    }
    View* hit = hitTest(p, nullptr);
    if (!hit)
        return;
    // An exclusive view takes no second finger, and no other view gets one while it tracks.
    for (auto& [id, t] : touches_) {
        auto other = t->view.lock();
        // A touch whose view is gone blocks nobody.
        if (!other)
            continue;
        if (other->isExclusiveTouch() || hit->isExclusiveTouch())
            return;
    }
    auto touch = std::make_shared<Touch>();
    touch->identifier = identifier;
    touch->locationInWindow = touch->previousLocationInWindow = p;
    touch->phase = TouchPhase::Began;
    touch->tapCount = tapCount;
    touch->timestamp = RunLoop::main().now();
    touch->view = hit->shared_from_this();
    touches_[identifier] = touch;
    Route& route = routes_[identifier];
    // A reused identifier must not inherit watchers or a taker from an earlier touch.
    route = {};
    Event event = eventFor(touch);
    // Walking up from the hit view puts the innermost interceptor first in `watchers`, and
    // offerToInterceptors asks in that order. Interceptors also hear of the touch before the hit
    // view does.
    for (View* v = hit; v; v = v->superview()) {
        if (auto* interceptor = dynamic_cast<TouchInterceptor*>(v)) {
            route.watchers.push_back(v->weak_from_this());
            interceptor->interceptorTouchBegan(*touch, event);
        }
    }
    hit->touchesBegan({touch}, event);
}

namespace {
TouchInterceptor* interceptorOf(const std::weak_ptr<View>& weak) {
    auto view = weak.lock();
    return view ? dynamic_cast<TouchInterceptor*>(view.get()) : nullptr;
}
}  // namespace

bool Window::offerToInterceptors(const TouchPtr& touch, const Event& event) {
    auto it = routes_.find(touch->identifier);
    if (it == routes_.end())
        return false;
    // First only to one that can follow the finger, then to any (to rubber-band at an edge).
    for (bool evenAtEdge : {false, true}) {
        // Loops over a copy, because takeOver prunes the route's own list while `weak` still
        // refers to an element. With an inner and an outer interceptor, both are asked with
        // `evenAtEdge` false before the inner is asked with true, so an outer one that can move
        // beats an inner one at its edge.
        for (auto& weak : std::vector(it->second.watchers)) {
            TouchInterceptor* interceptor = interceptorOf(weak);
            if (!interceptor || !interceptor->interceptorShouldTakeOver(*touch, event, evenAtEdge))
                continue;
            takeOver(*weak.lock(), event);
            return true;
        }
    }
    return false;
}

void Window::takeOver(View& interceptorView, const Event& event) {
    // Keeps the interceptor alive through the callbacks below, and is what the routes store weakly
    // as their taker.
    auto keep = interceptorView.shared_from_this();
    // Takes every untaken finger this view watches, not just the one that moved: with two fingers
    // down inside it, one drag cancels both for their hit views.
    for (auto& [id, route] : routes_) {
        if (!route.takenBy.expired())
            continue;
        bool watched = std::any_of(route.watchers.begin(), route.watchers.end(),
                                   [&](auto& w) { return w.lock().get() == &interceptorView; });
        if (!watched)
            continue;
        TouchPtr touch = touches_[id];
        route.takenBy = keep;
        touch->phase = TouchPhase::Cancelled;
        if (auto view = touch->view.lock())
            view->touchesCancelled({touch}, event);
        // The finger is still down and its moves now go to the interceptor, so the cancelled phase
        // lasts just for the hit view's callback.
        touch->phase = TouchPhase::Moved;
        // The other watchers are told the touch is over for them; the one taking over is spared
        // and stays on the list.
        endWatching(touch, event, true, &interceptorView);
    }
}

void Window::endWatching(const TouchPtr& touch, const Event& event, bool cancelled,
                         const View* except) {
    auto it = routes_.find(touch->identifier);
    if (it == routes_.end())
        return;
    // A copy again, so a callback that changes the route cannot upset the loop.
    for (auto& weak : std::vector(it->second.watchers)) {
        auto view = weak.lock();
        if (!view || view.get() == except)
            continue;
        if (auto* interceptor = dynamic_cast<TouchInterceptor*>(view.get()))
            interceptor->interceptorTouchEnded(*touch, event, cancelled);
    }
    std::erase_if(it->second.watchers, [&](auto& w) { return w.lock().get() != except; });
}

TouchPtr Window::advanceTouch(int identifier, Point p, TouchPhase phase) {
    auto it = touches_.find(identifier);
    // Unknown fingers give null, and callers then do nothing. That covers fingers that hit no view
    // or were refused because of an exclusive one.
    if (it == touches_.end())
        return nullptr;
    auto touch = it->second;
    touch->previousLocationInWindow = touch->locationInWindow;
    touch->locationInWindow = p;
    touch->phase = phase;
    touch->timestamp = RunLoop::main().now();
    return touch;
}

void Window::touchMove(int identifier, Point p) {
    auto touch = advanceTouch(identifier, p, TouchPhase::Moved);
    if (!touch)
        return;
    Event event = eventFor(touch);
    auto taken = routes_[identifier].takenBy.lock();
    // The move that triggers a takeover is also delivered to the new taker below, so it misses no
    // step.
    if (!taken && offerToInterceptors(touch, event))
        taken = routes_[identifier].takenBy.lock();
    if (taken) {
        if (auto* interceptor = dynamic_cast<TouchInterceptor*>(taken.get()))
            interceptor->interceptorTouchMoved(*touch, event);
        return;
    }
    if (auto view = touch->view.lock())
        view->touchesMoved({touch}, event);
}

void Window::touchUp(int identifier, Point p) {
    // Works like a button: the finger must go down and come up on the bar. Sliding off before
    // lifting does nothing.
    if (statusBarTouches_.erase(identifier)) {
        if (statusBarTakes(p))
            scrollToTop();
        return;
    }
    auto touch = advanceTouch(identifier, p, TouchPhase::Ended);
    if (!touch)
        return;
    Event e = eventFor(touch);
    // Erased before the callbacks, so handlers find the finger no longer tracked; `touch` keeps
    // the object alive.
    touches_.erase(identifier);
    finish(touch, e, false);
}

void Window::finish(const TouchPtr& touch, const Event& event, bool cancelled) {
    // With a taker, it alone hears the end, because takeOver has already cancelled the hit view
    // and dismissed the other watchers. Otherwise the hit view is told first, then the watchers.
    auto taken = routes_[touch->identifier].takenBy.lock();
    if (taken) {
        if (auto* interceptor = dynamic_cast<TouchInterceptor*>(taken.get()))
            interceptor->interceptorTouchEnded(*touch, event, cancelled);
    } else {
        if (auto view = touch->view.lock()) {
            if (cancelled)
                view->touchesCancelled({touch}, event);
            else
                view->touchesEnded({touch}, event);
        }
        endWatching(touch, event, cancelled);
    }
    routes_.erase(touch->identifier);
}

void Window::touchCancel(int identifier) {
    // A cancelled finger on the status bar is just forgotten, without scrolling.
    statusBarTouches_.erase(identifier);
    auto it = touches_.find(identifier);
    if (it == touches_.end())
        return;
    auto touch = it->second;
    touch->phase = TouchPhase::Cancelled;
    Event e = eventFor(touch);
    touches_.erase(it);
    finish(touch, e, true);
}

namespace {
// How far the content is turned for an interface orientation, relative to portrait.
double turnAngle(int orientation) {
    switch (orientation) {
        case InterfaceOrientationPortraitUpsideDown:
            return M_PI;
        case InterfaceOrientationLandscapeRight:
            return M_PI / 2;
        case InterfaceOrientationLandscapeLeft:
            return -M_PI / 2;
        default:
            return 0;
    }
}
}  // namespace

void Window::prepareTurn(int from, int to) {
    sizeBeforeTurn_ = bounds().size;
    Point oldCentre = bounds().center();
    Size size = sizeBeforeTurn_;
    // Width and height swap only between portrait and landscape; a half turn keeps the size.
    if (isLandscape(from) != isLandscape(to))
        size = {size.height, size.width};
    bool autoresizes = autoresizesSubviews();
    // Children must keep their old sizes while the window takes its new one. finishTurn does the
    // resizing instead.
    setAutoresizesSubviews(false);
    setFrame({0, 0, size.width, size.height});
    setAutoresizesSubviews(autoresizes);
    Point newCentre = bounds().center();
    // Turns the children back by the difference, so they still look as before the turn. From
    // portrait to landscape right this is 0 - 90 = -90 degrees; in a window going from 320 by 480
    // to 480 by 320, a child centred at (160, 240) moves to (240, 160).
    AffineTransform back = AffineTransform::rotation(turnAngle(from) - turnAngle(to));
    turning_.clear();
    for (auto& child : subviews()) {
        turning_.push_back({child, child->center(), child->transform()});
        child->setTransform(child->transform().concat(back));
        child->setCenter(newCentre + back.apply(child->center() - oldCentre));
    }
}

void Window::finishTurn() {
    for (auto& t : turning_) {
        // Children destroyed since prepareTurn are skipped.
        if (auto view = t.view.lock()) {
            view->setTransform(t.transform);
            view->setCenter(t.center);
        }
    }
    turning_.clear();
    // Comes after the saved centres and transforms are back, because those belong to the old size
    // that the autoresizing starts from.
    resizeSubviews(sizeBeforeTurn_);
}

void Window::tap(Point p, int tapCount) {
    // Uses the same path as a real finger. The identifier differs from the one in drag, so the two
    // do not clash.
    touchDown(1000, p, tapCount);
    touchUp(1000, p);
}

void Window::drag(Point from, Point to, int steps) {
    touchDown(1001, from);
    for (int i = 1; i <= steps; ++i) {
        // Dividing as double gives the fraction covered: 4 steps from 0 to 100 move to 25, 50, 75
        // and 100. With zero steps there is just a down and an up.
        double k = double(i) / steps;
        touchMove(1001, {lerp(from.x, to.x, k), lerp(from.y, to.y, k)});
    }
    touchUp(1001, to);
}

}  // namespace nembrix

namespace nembrix {

namespace {
// Controls with `key` as their key equivalent, frontmost first.
void collectKeyControls(View& view, const KeyEquivalent& key, std::vector<Control*>& found) {
    // Hidden, covered and disabled controls are collected too; pressKey sorts them out.
    const auto& children = view.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        collectKeyControls(**it, key, found);
    if (auto* control = dynamic_cast<Control*>(&view); control && control->keyEquivalent() == key)
        found.push_back(control);
}

// Shown views that take touches, frontmost first (children before their parent).
void collectFrontToBack(View& view, std::vector<View*>& found) {
    // Leaves out the whole subtree, so a shown child of a hidden view is not asked either.
    if (view.isHidden() || view.alpha() < 0.01 || !view.isUserInteractionEnabled())
        return;
    const auto& children = view.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        collectFrontToBack(**it, found);
    found.push_back(&view);
}
}  // namespace

// Esc that no control took: the frontmost view or screen that has a way back uses it. Nothing
// behind the frontmost screen, or behind a view covering the whole window, is asked.
bool Window::pressEscape() {
    std::vector<View*> views;
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it)
        collectFrontToBack(**it, views);
    const Rect all = bounds();
    for (View* view : views) {
        // The action may remove its own view, as when a sheet closes itself, so the view is held
        // until the call returns.
        auto keep = view->shared_from_this();
        if (view->escapeAction() && view->escapeAction()())
            return true;
        if (ViewController* controller = view->viewController()) {
            auto keepController = controller->shared_from_this();
            if (controller->escapePressed())
                return true;
        }
        const Rect frame = view->convertRectTo(view->bounds(), nullptr);
        const bool coversWindow = frame.minX() <= all.minX() && frame.minY() <= all.minY() &&
                                  frame.maxX() >= all.maxX() && frame.maxY() >= all.maxY();
        // Checked after the view had its own chance. A covering view with neither a screen nor an
        // action does not stop the search.
        if (coversWindow && (view->viewController() || view->escapeAction()))
            return false;
    }
    return false;
}

bool Window::pressKey(KeyEquivalent key) {
    // Refused early, as a zero key would match a control whose key equivalent is zero as well.
    if (key.key == 0)
        return false;
    // The middles and hit tests below need current positions.
    layoutIfNeeded();
    std::vector<Control*> candidates;
    collectKeyControls(*this, key, candidates);
    for (Control* control : candidates) {
        if (!control->isEnabled())
            continue;
        // Tappable where it shows: a tap on its middle would reach it (nothing covers it, no
        // hidden or transparent view holds it, no animation keeps it from touches).
        const Point middle = control->convertPointTo(control->bounds().center(), nullptr);
        View* hit = hitTest(middle, nullptr);
        // A hit on something inside the control, such as its label, counts as reaching it. A
        // control that fails is passed over, so one further back with the same key can still act.
        if (!hit || !hit->isDescendantOf(control))
            continue;
        // The action may remove the control, which has to live until the call ends.
        auto keep = control->shared_from_this();
        control->sendActionsForControlEvents(ControlEventTouchUpInside);
        return true;
    }
    // Esc with a modifier is left alone here; plain Esc gets this far only when no control took
    // it.
    if (key.key == kKeyEscape && key.modifiers == KeyModifierNone)
        return pressEscape();
    return false;
}

}  // namespace nembrix
