/*
 * Moves and scales the content of a scroll view by changing its bounds origin and the zooming
 * view's transform. Touches enter through the interceptor methods, which record each finger in
 * `tracked_`, decide whether it becomes a drag or a pinch, and pass later moves on to `dragMoved`
 * or `pinchMoved`. When the finger lifts, `endDrag` either settles on a page with an animation or
 * starts a glide, which a repeating run loop timer steps through two `ScrollMotion` objects, one
 * per axis. A new touch, a new offset or a zoom request first calls `stopMotion`, so a glide does
 * not overwrite the position they set.
 */
#include "platform/ScrollView.h"

#include <cmath>

#include "platform/RunLoop.h"

namespace nembrix {

namespace {
// How far (points) a finger moves before the touch counts as a drag rather than a tap.
constexpr double kDragSlop = 10;
// Slower releases (points per second) just stop where they are.
constexpr double kMinimumGlideVelocity = 20;
// A page turns towards a flick at least this fast (points per second).
constexpr double kPageFlickVelocity = 200;
constexpr double kZoomDuration = 0.3;
constexpr double kPageSettleDuration = 0.3;
// Only sets how often a glide is redrawn. The path comes from elapsed time, so another interval
// would not change where or when the content stops.
constexpr double kFrameInterval = 1.0 / 60;
// Drag moves older than this (seconds) do not count for the release velocity.
constexpr double kVelocityWindow = 0.1;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
Point midpoint(Point a, Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}
}  // namespace

// The run loop keeps its own list of timers, so dropping `motionTimer_` alone would not stop the
// firings.
ScrollView::~ScrollView() {
    if (motionTimer_)
        motionTimer_->invalidate();
}

// The offset is left as it is, even if the new size no longer reaches that far.
void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setNeedsLayout();
}

// Content 800 wide in a view 300 wide gives 500; content smaller than the view gives 0, so that
// axis cannot scroll.
Point ScrollView::maximumContentOffset() const {
    Size b = bounds().size;
    return {std::max(0.0, contentSize_.width - b.width),
            std::max(0.0, contentSize_.height - b.height)};
}

Point ScrollView::clampOffset(Point p) const {
    Point m = maximumContentOffset();
    return {std::clamp(p.x, 0.0, m.x), std::clamp(p.y, 0.0, m.y)};
}

// Does not clamp: rubber-banding and the spring pass offsets outside the content range on purpose.
void ScrollView::scrollTo(Point offset) {
    setBounds({offset, bounds().size});
    setNeedsLayout();
    if (delegate.didScroll)
        delegate.didScroll(*this);
}

// An animated change calls `didScroll` once, here, and not for each frame; the end is reported
// through `didEndScrollingAnimation`. Neither path clamps `offset`, so the caller must pass one
// that the content allows.
void ScrollView::setContentOffset(Point offset, bool animated) {
    stopMotion();
    if (!animated)
        return scrollTo(offset);
    // The completion holds the view weakly, so a pending animation does not keep it alive, and a
    // view that is gone by then gets no callback.
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        0.3,
        [&] {
            setBounds({offset, bounds().size});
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

// Rounds to the nearest page: at width 320 an offset of 150 is page 0 and 170 is page 1. A view
// without width reports page 0.
int ScrollView::currentPage() const {
    double w = bounds().width();
    return w > 0 ? int(std::lround(contentOffset().x / w)) : 0;
}

View* ScrollView::zoomingView() {
    return delegate.viewForZooming ? delegate.viewForZooming(*this) : nullptr;
}

// With equal limits, as they are by default, pinching is off even if the delegate supplies a view.
bool ScrollView::canZoom() {
    return maximumZoomScale_ > minimumZoomScale_ && zoomingView() != nullptr;
}

// ---- Zooming

void ScrollView::applyZoom(double scale, Point anchorInZoomView, Point anchorInView) {
    View* zoomView = zoomingView();
    if (!zoomView)
        return;
    // `std::clamp` needs the minimum scale to be no larger than the maximum.
    zoomScale_ = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
    Size inner = zoomView->bounds().size;
    zoomView->setTransform(AffineTransform::scale(zoomScale_, zoomScale_));
    // The transform scales about the centre, so the centre must move to half the scaled size to
    // keep the top left corner at the content origin. A 300 by 400 view at scale 2 gets its centre
    // at (300, 400) and a content size of 600 by 800.
    zoomView->setCenter({inner.width * zoomScale_ / 2, inner.height * zoomScale_ / 2});
    contentSize_ = {inner.width * zoomScale_, inner.height * zoomScale_};
    // Solves for the offset that shows the anchor at the wanted place: anchor x 100 at scale 2
    // lies at 200 in the content, so showing it at 150 needs offset 50. The clamp below wins over
    // the anchor near the content's edges.
    Point offset{anchorInZoomView.x * zoomScale_ - anchorInView.x,
                 anchorInZoomView.y * zoomScale_ - anchorInView.y};
    setBounds({clampOffset(offset), bounds().size});
    setNeedsLayout();
    if (delegate.didZoom)
        delegate.didZoom(*this);
}

void ScrollView::animateZoom(double scale, Point anchorInZoomView, Point anchorInView,
                             bool animated) {
    stopMotion();
    View* zoomView = zoomingView();
    // Without a zooming view only the number is stored, and no callback is made.
    if (!zoomView) {
        zoomScale_ = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
        return;
    }
    if (!animated)
        return applyZoom(scale, anchorInZoomView, anchorInView);
    if (delegate.willBeginZooming)
        delegate.willBeginZooming(*this, zoomView);
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        kZoomDuration,
        [&] {
            applyZoom(scale, anchorInZoomView, anchorInView);
            // Whatever the layout does to the zoomed view (centring it) moves along.
            layoutIfNeeded();
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (self && self->delegate.didEndZooming)
                self->delegate.didEndZooming(*self, self->zoomingView(), self->zoomScale_);
        });
}

void ScrollView::setZoomScale(double scale, bool animated) {
    View* zoomView = zoomingView();
    Rect b = bounds();
    // Keep the middle of what is shown in the middle.
    Point middle = zoomView ? zoomView->convertPointFrom(b.center(), this) : Point{};
    animateZoom(scale, middle, {b.width() / 2, b.height() / 2}, animated);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    if (!zoomingView() || rect.isEmpty())
        return;
    Size b = bounds().size;
    // The smaller ratio keeps the whole rectangle visible: 100 by 100 in a view of 300 by 600
    // gives 3 rather than 6. `applyZoom` still limits the result to the allowed scales.
    double scale = std::min(b.width / rect.width(), b.height / rect.height());
    animateZoom(scale, rect.center(), {b.width / 2, b.height / 2}, animated);
}

void ScrollView::beginPinch() {
    if (dragging_) {
        dragging_ = false;
        if (delegate.didEndDragging)
            delegate.didEndDragging(*this, false);
    }
    // Needs two tracked touches and a zooming view; `interceptorShouldTakeOver` checks both before
    // calling.
    zooming_ = true;
    scaleAtStart_ = zoomScale_;
    auto it = tracked_.begin();
    // Measures from where the fingers first touched, not from where they are now, so movement made
    // before the pinch was recognised counts towards the scale.
    Point a = it->second.start, c = std::next(it)->second.start;
    pinchStartDistance_ = distance(a, c);
    View* zoomView = zoomingView();
    // The anchor is stored in the zooming view's own coordinates, which do not change with the
    // scale, so the same content point can follow the fingers throughout the pinch.
    pinchAnchor_ = zoomView->convertPointFrom(midpoint(a, c), nullptr);
    if (delegate.willBeginZooming)
        delegate.willBeginZooming(*this, zoomView);
}

void ScrollView::pinchMoved() {
    // Two fingers that started on the same point give no distance to divide by, so such a pinch
    // changes nothing.
    if (tracked_.size() < 2 || pinchStartDistance_ <= 0)
        return;
    auto it = tracked_.begin();
    Point a = it->second.last, c = std::next(it)->second.last;
    Point mid = convertPointFrom(midpoint(a, c), nullptr);
    // Conversion into this view yields bounds coordinates, which include the offset; subtracting
    // it gives the place on screen within the view.
    Point inView{mid.x - contentOffset().x, mid.y - contentOffset().y};
    // The scale is worked out from the start of the pinch, so rounding does not build up: fingers
    // going from 100 to 150 points apart turn scale 1 into 1.5.
    applyZoom(scaleAtStart_ * distance(a, c) / pinchStartDistance_, pinchAnchor_, inView);
}

// ---- Dragging

bool ScrollView::canScrollAlong(Point moved, bool evenAtEdge) const {
    Point m = maximumContentOffset(), o = contentOffset();
    // Only the axis with the larger movement decides, and a tie counts as horizontal.
    bool horizontal = std::abs(moved.x) >= std::abs(moved.y);
    double limit = horizontal ? m.x : m.y, at = horizontal ? o.x : o.y;
    double finger = horizontal ? moved.x : moved.y;
    if (limit <= 0)
        return false;
    if (evenAtEdge)
        return true;
    // The finger going left or up moves the offset towards its largest value.
    return finger < 0 ? at < limit - 0.5 : at > 0.5;
}

void ScrollView::dragMoved(Point location, double time) {
    Point moved = location - dragStart_;
    // Counted from the start of the drag, not from the last move, so the rubber band is not
    // applied on top of itself. Starting at offset 100, a finger 30 points to the left gives 130.
    Point raw = offsetAtStart_ - moved;
    Point m = maximumContentOffset();
    Size b = bounds().size;
    auto place = [&](double value, double limit, double dimension) {
        if (limit <= 0 || !bounces_)
            return std::clamp(value, 0.0, std::max(0.0, limit));
        // A pull 100 points past the edge of a view 320 long shows as about 47.
        if (value < 0)
            return -ScrollMotion::rubberBand(-value, dimension);
        if (value > limit)
            return limit + ScrollMotion::rubberBand(value - limit, dimension);
        return value;
    };
    Point offset{place(raw.x, m.x, b.width), place(raw.y, m.y, b.height)};
    // Samples hold the offset as shown, so the release velocity is that of the content, already
    // slowed by any rubber band. At least two are kept, as a velocity needs a pair.
    samples_.emplace_back(time, offset);
    while (samples_.size() > 2 && samples_.front().first < time - kVelocityWindow)
        samples_.pop_front();
    scrollTo(offset);
}

Point ScrollView::velocityAtRelease() const {
    if (samples_.size() < 2)
        return {};
    auto [t1, p1] = samples_.back();
    auto [t0, p0] = samples_.front();
    // A finger that rested before letting go throws nothing.
    if (t1 - t0 <= 0 || RunLoop::main().now() - t1 > kVelocityWindow)
        return {};
    Point m = maximumContentOffset();
    // An axis without room to scroll gets no velocity. A change of 40 points in 0.05 seconds gives
    // 800 points per second.
    return {m.x > 0 ? (p1.x - p0.x) / (t1 - t0) : 0, m.y > 0 ? (p1.y - p0.y) / (t1 - t0) : 0};
}

void ScrollView::endDrag(bool cancelled) {
    dragging_ = false;
    // Must be read before the samples are cleared. A cancelled drag throws nothing, yet still
    // settles on a page or springs back from outside the range.
    Point v = cancelled ? Point{} : velocityAtRelease();
    samples_.clear();
    if (paging_) {
        if (delegate.didEndDragging)
            delegate.didEndDragging(*this, true);
        return settleOnPage(v.x);
    }
    bool outside = clampOffset(contentOffset()) != contentOffset();
    bool glides = std::hypot(v.x, v.y) >= kMinimumGlideVelocity || outside;
    if (delegate.didEndDragging)
        delegate.didEndDragging(*this, glides);
    if (glides)
        startMotion(v);
}

void ScrollView::settleOnPage(double velocityX) {
    double w = bounds().width();
    Point offset = contentOffset();
    // Compares the nearest page now with the one at the start of the drag. A drag that already
    // crossed the halfway point is not pushed a further page by its flick.
    int page = w > 0 ? int(std::lround(offset.x / w)) : 0;
    int startPage = w > 0 ? int(std::lround(offsetAtStart_.x / w)) : 0;
    double moved = offset.x - offsetAtStart_.x;
    // A flick or a short swipe still turns the page in its direction.
    if (page == startPage) {
        // At width 320, a slow release after 60 points passes the limit of 48 and turns the page;
        // after 40 points it goes back.
        if (std::abs(velocityX) >= kPageFlickVelocity)
            page += velocityX > 0 ? 1 : -1;
        else if (std::abs(moved) > w * 0.15)
            page += moved > 0 ? 1 : -1;
    }
    // Clamping keeps a flick on the first or last page from leaving the content.
    Point target = clampOffset({page * w, offset.y});
    std::weak_ptr<View> weak = weak_from_this();
    AnimationOptions options;
    options.curve = AnimationCurve::EaseOut;
    animate(
        kPageSettleDuration,
        [&] {
            setBounds({target, bounds().size});
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (self && self->delegate.didEndDecelerating)
                self->delegate.didEndDecelerating(*self);
        },
        options);
    setNeedsLayout();
    if (delegate.didScroll)
        delegate.didScroll(*this);
}

// ---- Gliding on

void ScrollView::startMotion(Point velocity) {
    // Replaces a glide still running; otherwise two timers would step the same view.
    stopMotion();
    Point o = contentOffset(), m = maximumContentOffset();
    motion_[0] =
        std::make_unique<ScrollMotion>(o.x, velocity.x, 0, m.x, decelerationRate_, bounces_);
    motion_[1] =
        std::make_unique<ScrollMotion>(o.y, velocity.y, 0, m.y, decelerationRate_, bounces_);
    motionStart_ = RunLoop::main().now();
    std::weak_ptr<View> weak = weak_from_this();
    motionTimer_ = RunLoop::main().scheduleRepeating(kFrameInterval, 0, [weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
            self->stepMotion();
    });
}

void ScrollView::stepMotion() {
    if (!motion_[0])
        return;
    // Uses the time since the start rather than counting ticks, so a late or skipped firing still
    // puts the content in the right place.
    double t = RunLoop::main().now() - motionStart_;
    scrollTo({motion_[0]->positionAt(t), motion_[1]->positionAt(t)});
    // Both axes must be finished, as one may still be springing back after the other has come to
    // rest.
    if (!motion_[0]->isFinishedAt(t) || !motion_[1]->isFinishedAt(t))
        return;
    // Cleared before the callback, so the delegate sees `isDecelerating()` false and may start a
    // new motion.
    stopMotion();
    if (delegate.didEndDecelerating)
        delegate.didEndDecelerating(*this);
}

// Reports nothing to the delegate; `didEndDecelerating` is heard only for a motion that ran to its
// end. It can be called when nothing is moving.
void ScrollView::stopMotion() {
    if (motionTimer_)
        motionTimer_->invalidate();
    motionTimer_.reset();
    motion_[0].reset();
    motion_[1].reset();
}

// ---- Touches watched inside the view

void ScrollView::interceptorTouchBegan(const Touch& touch, const Event&) {
    // A finger on gliding content stops it where it is.
    stopMotion();
    tracked_[touch.identifier] = {touch.locationInWindow, touch.locationInWindow};
}

bool ScrollView::interceptorShouldTakeOver(const Touch& touch, const Event&, bool evenAtEdge) {
    auto it = tracked_.find(touch.identifier);
    if (it == tracked_.end())
        return false;
    it->second.last = touch.locationInWindow;
    // Taking one touch takes every touch the view watches.
    auto take = [this] {
        for (auto& [id, t] : tracked_)
            t.taken = true;
        return true;
    };
    // A finger that joins a running drag or pinch is taken as well, so the content under it does
    // not react.
    if (dragging_ || zooming_)
        return take();
    // Tested before `scrollEnabled_` and without a minimum distance, so pinching works even with
    // scrolling turned off.
    if (tracked_.size() >= 2 && canZoom()) {
        beginPinch();
        return take();
    }
    if (!scrollEnabled_ || tracked_.size() != 1)
        return false;
    Point moved = touch.locationInWindow - it->second.start;
    if (std::hypot(moved.x, moved.y) < kDragSlop || !canScrollAlong(moved, evenAtEdge))
        return false;
    // The whole drag state is set before the delegate hears of it, so a callback already sees
    // `isDragging()` true.
    dragging_ = true;
    dragTouch_ = touch.identifier;
    dragStart_ = it->second.start;
    offsetAtStart_ = contentOffset();
    samples_.clear();
    if (delegate.willBeginDragging)
        delegate.willBeginDragging(*this);
    return take();
}

void ScrollView::interceptorTouchMoved(const Touch& touch, const Event& event) {
    auto it = tracked_.find(touch.identifier);
    if (it == tracked_.end())
        return;
    it->second.last = touch.locationInWindow;
    if (zooming_)
        pinchMoved();
    else if (dragging_ && touch.identifier == dragTouch_)
        dragMoved(touch.locationInWindow, event.timestamp);
}

void ScrollView::interceptorTouchEnded(const Touch& touch, const Event&, bool cancelled) {
    auto it = tracked_.find(touch.identifier);
    if (it == tracked_.end())
        return;
    // Copied out because erasing the entry invalidates the iterator.
    bool taken = it->second.taken;
    tracked_.erase(it);
    if (!taken) {
        if (!cancelled)
            contentTouchEnded(touch);
        return;
    }
    // The first finger lifted ends the pinch. The second then finds neither flag set, so
    // `didEndZooming` is reported once.
    if (zooming_) {
        zooming_ = false;
        if (delegate.didEndZooming)
            delegate.didEndZooming(*this, zoomingView(), zoomScale_);
        if (clampOffset(contentOffset()) != contentOffset())
            startMotion({});
        return;
    }
    if (dragging_ && touch.identifier == dragTouch_)
        endDrag(cancelled);
}

// ---- Touches on the view itself

void ScrollView::touchesBegan(const TouchSet&, const Event&) {}
void ScrollView::touchesMoved(const TouchSet&, const Event&) {}
void ScrollView::touchesCancelled(const TouchSet&, const Event&) {}

void ScrollView::touchesEnded(const TouchSet& touches, const Event&) {
    // The location is in bounds coordinates, so it names a point of the content whatever the
    // scroll position. Several fingers ending together are not a tap.
    if (touches.size() == 1 && !zooming_ && !dragging_)
        contentTapped(touches.front()->locationIn(this));
}

}  // namespace nembrix
