#include "platform/ScrollView.h"

#include <cmath>

namespace nembrix {

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setNeedsLayout();
}

Point ScrollView::maximumContentOffset() const {
    Size b = bounds().size;
    return {std::max(0.0, contentSize_.width - b.width),
            std::max(0.0, contentSize_.height - b.height)};
}

Point ScrollView::clampOffset(Point p) const {
    Point m = maximumContentOffset();
    return {std::clamp(p.x, 0.0, m.x), std::clamp(p.y, 0.0, m.y)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    Rect b = bounds();
    if (!animated) {
        setBounds({offset, b.size});
        setNeedsLayout();
        if (delegate.didScroll)
            delegate.didScroll(*this);
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        0.3,
        [&] {
            setBounds({offset, b.size});
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (self && self->delegate.didEndScrollingAnimation)
                self->delegate.didEndScrollingAnimation(*self);
        });
    setNeedsLayout();
    if (delegate.didScroll)
        delegate.didScroll(*this);
}

int ScrollView::currentPage() const {
    double w = bounds().width();
    return w > 0 ? int(std::lround(contentOffset().x / w)) : 0;
}

void ScrollView::applyZoom(double scale, Point anchorInZoomView, Point anchorInView) {
    View* zoomView = delegate.viewForZooming ? delegate.viewForZooming(*this) : nullptr;
    if (!zoomView)
        return;
    zoomScale_ = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
    Size inner = zoomView->bounds().size;
    zoomView->setTransform(AffineTransform::scale(zoomScale_, zoomScale_));
    zoomView->setCenter({inner.width * zoomScale_ / 2, inner.height * zoomScale_ / 2});
    contentSize_ = {inner.width * zoomScale_, inner.height * zoomScale_};
    Point offset{anchorInZoomView.x * zoomScale_ - anchorInView.x,
                 anchorInZoomView.y * zoomScale_ - anchorInView.y};
    setBounds({clampOffset(offset), bounds().size});
    setNeedsLayout();
    if (delegate.didZoom)
        delegate.didZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
    View* zoomView = delegate.viewForZooming ? delegate.viewForZooming(*this) : nullptr;
    if (!zoomView) {
        zoomScale_ = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
        return;
    }
    Rect b = bounds();
    // Keep the middle of what is shown in the middle.
    Point middle{(b.midX()) / zoomScale_, (b.midY()) / zoomScale_};
    Point anchor{b.width() / 2, b.height() / 2};
    if (animated)
        animate(0.3, [&] { applyZoom(scale, middle, anchor); });
    else
        applyZoom(scale, middle, anchor);
    if (delegate.didEndZooming)
        delegate.didEndZooming(*this, zoomView, zoomScale_);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    View* zoomView = delegate.viewForZooming ? delegate.viewForZooming(*this) : nullptr;
    if (!zoomView || rect.isEmpty())
        return;
    Size b = bounds().size;
    double scale = std::min(b.width / rect.width(), b.height / rect.height());
    Point anchor{b.width / 2, b.height / 2};
    if (animated)
        animate(0.3, [&] { applyZoom(scale, rect.center(), anchor); });
    else
        applyZoom(scale, rect.center(), anchor);
    if (delegate.didEndZooming)
        delegate.didEndZooming(*this, zoomView, zoomScale_);
}

void ScrollView::touchesBegan(const TouchSet& touches, const Event&) {
    for (auto& t : touches)
        touchStart_[t->identifier] = t->locationInWindow;
    offsetAtStart_ = contentOffset();
    scaleAtStart_ = zoomScale_;
    if (touchStart_.size() == 2) {
        auto it = touchStart_.begin();
        Point a = it->second, c = (++it)->second;
        pinchStartDistance_ = std::hypot(a.x - c.x, a.y - c.y);
        zooming_ = true;
    }
}

void ScrollView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (zooming_ && event.allTouches.size() >= 2 && pinchStartDistance_ > 0) {
        Point a = event.allTouches[0]->locationInWindow, c = event.allTouches[1]->locationInWindow;
        double d = std::hypot(a.x - c.x, a.y - c.y);
        Point mid = convertPointFrom({(a.x + c.x) / 2, (a.y + c.y) / 2}, nullptr);
        Point anchorInView{mid.x - contentOffset().x, mid.y - contentOffset().y};
        Point anchorInZoom{mid.x / zoomScale_, mid.y / zoomScale_};
        applyZoom(scaleAtStart_ * d / pinchStartDistance_, anchorInZoom, anchorInView);
        return;
    }
    if (!scrollEnabled_ || zooming_)
        return;
    const Touch& t = *touches.front();
    auto start = touchStart_.find(t.identifier);
    if (start == touchStart_.end())
        return;
    // Window locations do not move with the content, so the finger's travel is plain.
    Point wStart = start->second, wNow = t.locationInWindow;
    Point moved{wNow.x - wStart.x, wNow.y - wStart.y};
    if (!dragging_ && std::hypot(moved.x, moved.y) < 5)
        return;
    if (!dragging_) {
        dragging_ = true;
        if (delegate.willBeginDragging)
            delegate.willBeginDragging(*this);
    }
    setContentOffset(clampOffset({offsetAtStart_.x - moved.x, offsetAtStart_.y - moved.y}));
}

void ScrollView::endTouches() {
    touchStart_.clear();
    pinchStartDistance_ = 0;
}

void ScrollView::touchesEnded(const TouchSet& touches, const Event& event) {
    bool wasDragging = dragging_, wasZooming = zooming_;
    for (auto& t : touches)
        touchStart_.erase(t->identifier);
    if (!touchStart_.empty())
        return;
    endTouches();
    dragging_ = zooming_ = false;
    if (wasZooming) {
        View* zoomView = delegate.viewForZooming ? delegate.viewForZooming(*this) : nullptr;
        if (delegate.didEndZooming)
            delegate.didEndZooming(*this, zoomView, zoomScale_);
        return;
    }
    if (!wasDragging) {
        contentTapped(touches.front()->locationIn(this));
        View::touchesEnded(touches, event);
        return;
    }
    if (!paging_) {
        if (delegate.didEndDragging)
            delegate.didEndDragging(*this, false);
        return;
    }
    if (delegate.didEndDragging)
        delegate.didEndDragging(*this, true);
    double w = bounds().width();
    int page = w > 0 ? int(std::lround(contentOffset().x / w)) : 0;
    // A short swipe still turns the page in its direction.
    double moved = contentOffset().x - offsetAtStart_.x;
    int startPage = w > 0 ? int(std::lround(offsetAtStart_.x / w)) : 0;
    if (page == startPage && std::abs(moved) > w * 0.15)
        page += moved > 0 ? 1 : -1;
    Point target = clampOffset({page * w, contentOffset().y});
    std::weak_ptr<View> weak = weak_from_this();
    Rect b = bounds();
    animate(
        0.3,
        [&] {
            setBounds({target, b.size});
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (self && self->delegate.didEndDecelerating)
                self->delegate.didEndDecelerating(*self);
        });
    setNeedsLayout();
    if (delegate.didScroll)
        delegate.didScroll(*this);
}

void ScrollView::touchesCancelled(const TouchSet&, const Event&) {
    endTouches();
    dragging_ = zooming_ = false;
}

}  // namespace nembrix
