#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "platform/ScrollMotion.h"
#include "platform/TouchInterceptor.h"
#include "platform/View.h"

namespace nembrix {

class ScrollView;
class Timer;

// Callbacks a scroll view's owner may install; any may be left empty.
struct ScrollViewDelegate {
    std::function<void(ScrollView&)> didScroll;
    std::function<void(ScrollView&)> willBeginDragging;
    std::function<void(ScrollView&, bool willDecelerate)> didEndDragging;
    std::function<void(ScrollView&)> didEndDecelerating;
    // A pinch or an animated zoom starts.
    std::function<void(ScrollView&, View* view)> willBeginZooming;
    std::function<void(ScrollView&)> didZoom;
    // A pinch ended or an animated zoom arrived (a zoom set without animation reports nothing).
    std::function<void(ScrollView&, View* view, double scale)> didEndZooming;
    std::function<void(ScrollView&)> didEndScrollingAnimation;
    // The content view that zooming scales.
    std::function<View*(ScrollView&)> viewForZooming;
};

// Shows a part of larger content. The content offset is the bounds origin.
//
// It watches every touch inside it: once one finger has moved far enough in a direction the
// content can go, it takes the touch from the view under it (which hears touchesCancelled) and
// drags the content; two fingers pinch to zoom the delegate's zooming view between the scale
// limits. An inner scroll view that cannot move in the finger's direction leaves the drag to an
// outer one, so a zoomable page inside a paging scroll view still pages. Let go, the content
// glides on and slows down; past an edge it rubber-bands and springs back (with `bounces`).
// With paging, a drag ends on the nearest whole page, or the next one in a flick's direction.
class ScrollView : public View, public TouchInterceptor {
  public:
    using View::View;
    ~ScrollView() override;

    static constexpr double kDecelerationNormal = 0.998;
    static constexpr double kDecelerationFast = 0.99;

    ScrollViewDelegate delegate;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    // Largest offset the content allows.
    Point maximumContentOffset() const;

    double zoomScale() const { return zoomScale_; }
    virtual void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minimumZoomScale_; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMinimumZoomScale(double s) { minimumZoomScale_ = s; }
    void setMaximumZoomScale(double s) { maximumZoomScale_ = s; }
    // Zooms so that `rect` (in the zooming view's own coordinates) fills the view, centred as far
    // as the content allows.
    void zoomToRect(const Rect& rect, bool animated);
    bool isZooming() const { return zooming_; }

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    bool showsScrollIndicators() const { return showsIndicators_; }
    void setShowsScrollIndicators(bool on) { showsIndicators_ = on; }
    // A tap on the status bar scrolls this view back to its top when it is the frontmost shown
    // one that asks for it (off unless a screen turns it on).
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return motion_[0] != nullptr; }
    // The page shown (paging horizontally by the view's width).
    int currentPage() const;

    // Touches that reach the scroll view itself (on its background, or passed up by content that
    // does not handle them): a touch that ends without being taken for a drag is a tap.
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

    void interceptorTouchBegan(const Touch& touch, const Event& event) override;
    bool interceptorShouldTakeOver(const Touch& touch, const Event& event,
                                   bool evenAtEdge) override;
    void interceptorTouchMoved(const Touch& touch, const Event& event) override;
    void interceptorTouchEnded(const Touch& touch, const Event& event, bool cancelled) override;

  protected:
    // A touch that ended without dragging or zooming: a tap on the content at `p`.
    virtual void contentTapped(Point) {}
    // Any touch inside the view (on it or on its content) ended without the view taking it.
    virtual void contentTouchEnded(const Touch&) {}
    Point clampOffset(Point p) const;

  private:
    struct Tracked {
        Point start, last;  // window locations
        bool taken = false;
    };
    void scrollTo(Point offset);
    View* zoomingView();
    bool canZoom();
    bool canScrollAlong(Point moved, bool evenAtEdge) const;
    void beginPinch();
    void pinchMoved();
    void dragMoved(Point windowLocation, double time);
    void endDrag(bool cancelled);
    void settleOnPage(double velocityX);
    void startMotion(Point velocity);
    void stepMotion();
    void stopMotion();
    // Scales the zooming view and scrolls so that `anchorInZoomView` shows at `anchorInView`.
    void applyZoom(double scale, Point anchorInZoomView, Point anchorInView);
    void animateZoom(double scale, Point anchorInZoomView, Point anchorInView, bool animated);
    Point velocityAtRelease() const;

    Size contentSize_;
    double zoomScale_ = 1, minimumZoomScale_ = 1, maximumZoomScale_ = 1;
    bool paging_ = false, scrollEnabled_ = true, bounces_ = true, showsIndicators_ = true;
    bool scrollsToTop_ = false;
    double decelerationRate_ = kDecelerationNormal;
    bool dragging_ = false, zooming_ = false;
    int dragTouch_ = -1;
    std::map<int, Tracked> tracked_;  // watched touches by identifier
    Point dragStart_;                 // window location the drag counts from
    Point offsetAtStart_;
    double scaleAtStart_ = 1, pinchStartDistance_ = 0;
    Point pinchAnchor_;                             // in the zooming view
    std::deque<std::pair<double, Point>> samples_;  // (time, offset) of the last drag moves
    std::unique_ptr<ScrollMotion> motion_[2];
    std::shared_ptr<Timer> motionTimer_;
    double motionStart_ = 0;
};

}  // namespace nembrix
