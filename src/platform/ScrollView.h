#pragma once

#include <functional>
#include <map>

#include "platform/View.h"

namespace nembrix {

class ScrollView;

// Callbacks a scroll view's owner may install; any may be left empty.
struct ScrollViewDelegate {
    std::function<void(ScrollView&)> didScroll;
    std::function<void(ScrollView&)> willBeginDragging;
    std::function<void(ScrollView&, bool willDecelerate)> didEndDragging;
    std::function<void(ScrollView&)> didEndDecelerating;
    std::function<void(ScrollView&)> didZoom;
    std::function<void(ScrollView&, View* view, double scale)> didEndZooming;
    std::function<void(ScrollView&)> didEndScrollingAnimation;
    // The content view that zooming scales.
    std::function<View*(ScrollView&)> viewForZooming;
};

// Shows a part of larger content. The content offset is the bounds origin. One finger drags the
// content; two fingers pinch to zoom the delegate's zooming view between the scale limits. With
// paging, a drag ends on the nearest whole page.
class ScrollView : public View {
  public:
    using View::View;

    ScrollViewDelegate delegate;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    // Largest offset the content allows.
    Point maximumContentOffset() const;

    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minimumZoomScale_; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMinimumZoomScale(double s) { minimumZoomScale_ = s; }
    void setMaximumZoomScale(double s) { maximumZoomScale_ = s; }
    // Zooms so that `rect` (in the zooming view's own coordinates) fills the view, centred.
    void zoomToRect(const Rect& rect, bool animated);

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isDragging() const { return dragging_; }
    // The page shown (paging horizontally by the view's width).
    int currentPage() const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

  protected:
    // A touch that ended without dragging or zooming: a tap on the content at `p`.
    virtual void contentTapped(Point) {}
    Point clampOffset(Point p) const;

  private:
    void applyZoom(double scale, Point anchorInZoomView, Point anchorInView);
    void endTouches();

    Size contentSize_;
    double zoomScale_ = 1, minimumZoomScale_ = 1, maximumZoomScale_ = 1;
    bool paging_ = false, scrollEnabled_ = true, dragging_ = false, zooming_ = false;
    std::map<int, Point> touchStart_;  // window locations
    Point offsetAtStart_;
    double scaleAtStart_ = 1;
    double pinchStartDistance_ = 0;
};

}  // namespace nembrix
