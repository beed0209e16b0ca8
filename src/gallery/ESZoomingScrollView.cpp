/*
 * Shows one photo centred on a zoomable page. setPhoto() empties the picture view and calls
 * displayImage(), which asks the owner for the picture and then either sizes the view, the content
 * and the zoom limits to it, or hides the view and starts the spinner. displayImage() does nothing
 * while a picture is shown, so it can be called again once one has loaded. Centring is left to
 * layoutSubviews(), which is why the sizing steps end by asking for layout.
 */
#include "gallery/ESZoomingScrollView.h"

#include <cmath>

#include "platform/RunLoop.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {
// Seconds a single tap waits before it acts, so that a second tap can still cancel it.
constexpr double kToggleDelay = 0.3;
}  // namespace

ESZoomingScrollView::ESZoomingScrollView(ESZoomingScrollViewOwner* owner) : _photoBrowser(owner) {
    double scale = Screen::main().scale;
    _tapView = View::create<ESTapDetectingView>(bounds());
    _tapView->tapDelegate = this;
    _tapView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    _tapView->setBackgroundPattern(Image::named("backgroundSmall", scale));
    addSubview(_tapView);

    _photoImageView = View::create<ESTapDetectingImageView>();
    _photoImageView->tapDelegate = this;
    _photoImageView->setContentMode(ContentMode::Center);
    _photoImageView->setBackgroundColor(Color::black());
    addSubview(_photoImageView);

    _spinner = View::create<ActivityIndicatorView>();
    _spinner->setHidesWhenStopped(true);
    _spinner->setAutoresizingMask(FlexibleLeftMargin | FlexibleTopMargin | FlexibleRightMargin |
                                  FlexibleBottomMargin);
    addSubview(_spinner);

    setBackgroundColor(Color::black());
    setShowsScrollIndicators(false);
    setDecelerationRate(kDecelerationFast);
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    // The end of a drag starts the wait for hiding the bars anew, whereas the end of a zoom is
    // only reported to the owner.
    delegate.viewForZooming = [this](ScrollView&) -> View* { return _photoImageView.get(); };
    delegate.willBeginDragging = [this](ScrollView&) { _photoBrowser->cancelControlHiding(); };
    delegate.willBeginZooming = [this](ScrollView&, View*) {
        _photoBrowser->cancelControlHiding();
    };
    delegate.didEndDragging = [this](ScrollView&, bool) {
        _photoBrowser->hideControlsAfterDelay();
    };
    delegate.didEndZooming = [this](ScrollView&, View*, double) { _photoBrowser->didEndZooming(); };
}

void ESZoomingScrollView::setPhoto(ESPhotoPtr photo) {
    // Emptied first, because displayImage() returns early while the view still holds a picture.
    _photoImageView->setImage(nullptr);
    _photo = std::move(photo);
    displayImage();
}

void ESZoomingScrollView::willDisappear() {
    // Without a photo, displayImage() does nothing until setPhoto() brings the next one.
    _photo.reset();
    _photoImageView->setImage(nullptr);
}

void ESZoomingScrollView::displayImage() {
    if (!_photo || _photoImageView->image())
        return;
    // Back to scale 1 first, so that the frame and content size below are set in unzoomed points.
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    setContentSize({0, 0});
    ImagePtr image = _photoBrowser->imageForPhoto(*_photo, synchronous);
    if (image) {
        _spinner->stopAnimating();
        _photoImageView->setImage(image);
        _photoImageView->setHidden(false);
        _photoImageView->setFrame({0, 0, image->size().width, image->size().height});
        setContentSize(image->size());
        // Must follow setFrame(), as it measures the picture view's bounds.
        setMaxMinZoomScalesForCurrentBounds();
    } else {
        _photoImageView->setHidden(true);
        _spinner->setHidden(false);
        _spinner->startAnimating();
    }
    setNeedsLayout();
}

void ESZoomingScrollView::displayImageFailure() {
    // The photo stays set and the picture view empty, so a later displayImage() asks the owner
    // again.
    _spinner->stopAnimating();
}

void ESZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    if (!_photoImageView->image())
        return;
    Size page = bounds().size, picture = _photoImageView->bounds().size;
    if (picture.width <= 0 || picture.height <= 0)
        return;
    // A 640 by 480 picture on a 320 by 568 page gives x = 0.5 and y = 1.18, so the minimum scale
    // is 0.5 and it is shown at 320 by 240.
    double x = page.width / picture.width, y = page.height / picture.height;
    // A picture smaller than the page is never enlarged; a larger one fits in whole.
    double minScale = x > 1 && y > 1 ? 1 : std::min(x, y);
    double screenScale = Screen::main().scale;
    // Gives 1 at screen scale 2 and 2 at screen scale 1; a scale of 0 falls back to 2 instead of
    // dividing by zero.
    double maxScale = screenScale > 0 ? 2 / screenScale : 2;
    setMaximumZoomScale(maxScale);
    setMinimumZoomScale(minScale);
    setZoomScale(minScale);
    Rect f = _photoImageView->frame();
    _photoImageView->setFrame({0, 0, f.width(), f.height()});
    setNeedsLayout();
}

void ESZoomingScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    Rect b = bounds();
    _tapView->setFrame(b);
    if (!_spinner->isHidden()) {
        Size s = _spinner->bounds().size;
        _spinner->setFrame({std::floor(b.midX() - s.width / 2), std::floor(b.midY() - s.height / 2),
                            s.width, s.height});
    }
    // The frame already includes the zoom. A 320 by 240 picture on a 320 by 568 page gets y =
    // floor(328 / 2) = 164; a side longer than the page starts at 0, so that scrolling reaches all
    // of it.
    Rect f = _photoImageView->frame();
    Rect centred = f;
    centred.origin.x = f.width() < b.width() ? std::floor((b.width() - f.width()) / 2) : 0;
    centred.origin.y = f.height() < b.height() ? std::floor((b.height() - f.height()) / 2) : 0;
    if (centred != f)
        _photoImageView->setFrame(centred);
}

void ESZoomingScrollView::singleTapDetected(View&, const Touch&) {
    // The call captures the owner and not the page, which may be gone when it runs. The owner is
    // also the key by which doubleTapDetected() cancels it.
    ESZoomingScrollViewOwner* owner = _photoBrowser;
    RunLoop::main().performAfterDelay(
        kToggleDelay, [owner] { owner->toggleControls(); }, owner);
}

void ESZoomingScrollView::doubleTapDetected(View&, const Touch& touch) {
    // The single tap that came first must not toggle the bars.
    RunLoop::main().cancelDelayedCalls(_photoBrowser);
    // When both limits are equal, as for a small picture at screen scale 2, this branch runs and
    // the size stays the same.
    if (zoomScale() == maximumZoomScale()) {
        setZoomScale(minimumZoomScale(), true);
    } else {
        // The tap's place on the picture, wherever on the page it landed.
        Point p = touch.locationIn(_photoImageView.get());
        // One point filling the page would need far more zoom than allowed, so the maximum scale
        // is what limits it.
        zoomToRect({p.x, p.y, 1, 1}, true);
    }
    _photoBrowser->hideControlsAfterDelay();
}

}  // namespace nembrix
