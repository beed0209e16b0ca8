#include "platform/Window.h"

#include "platform/RunLoop.h"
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
    root_->beginAppearance(false);
    addSubview(view);
    root_->endAppearance();
}

Event Window::eventFor(const TouchPtr&) const {
    Event e;
    e.timestamp = RunLoop::main().now();
    for (auto& [id, t] : touches_)
        e.allTouches.push_back(t);
    return e;
}

void Window::touchDown(int identifier, Point p, int tapCount) {
    if (touches_.count(identifier))
        return;
    View* hit = hitTest(p, nullptr);
    if (!hit)
        return;
    // An exclusive view takes no second finger, and no other view gets one while it tracks.
    for (auto& [id, t] : touches_) {
        auto other = t->view.lock();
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
    hit->touchesBegan({touch}, eventFor(touch));
}

TouchPtr Window::advanceTouch(int identifier, Point p, TouchPhase phase) {
    auto it = touches_.find(identifier);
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
    if (auto view = touch->view.lock())
        view->touchesMoved({touch}, eventFor(touch));
}

void Window::touchUp(int identifier, Point p) {
    auto touch = advanceTouch(identifier, p, TouchPhase::Ended);
    if (!touch)
        return;
    Event e = eventFor(touch);
    touches_.erase(identifier);
    if (auto view = touch->view.lock())
        view->touchesEnded({touch}, e);
}

void Window::touchCancel(int identifier) {
    auto it = touches_.find(identifier);
    if (it == touches_.end())
        return;
    auto touch = it->second;
    touch->phase = TouchPhase::Cancelled;
    Event e = eventFor(touch);
    touches_.erase(it);
    if (auto view = touch->view.lock())
        view->touchesCancelled({touch}, e);
}

void Window::tap(Point p, int tapCount) {
    touchDown(1000, p, tapCount);
    touchUp(1000, p);
}

void Window::drag(Point from, Point to, int steps) {
    touchDown(1001, from);
    for (int i = 1; i <= steps; ++i) {
        double k = double(i) / steps;
        touchMove(1001, {lerp(from.x, to.x, k), lerp(from.y, to.y, k)});
    }
    touchUp(1001, to);
}

}  // namespace nembrix
