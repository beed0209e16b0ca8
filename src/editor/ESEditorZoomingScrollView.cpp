/*
 * Keeps the painting view fitted, centred and zoomable inside the canvas and feeds it pictures,
 * masks, brush settings and touches. A picture or a mask that isn't empty ends in update(), which
 * compares its pixel size with the last one and starts the zoom over only when they differ. The
 * zoom limits are then worked out from the canvas size, and layoutSubviews() centres the result.
 * Each programmatic zoom passes through setZoomScale(), so the painting view learns the scale
 * before the scroll view applies it.
 */
#include "editor/ESEditorZoomingScrollView.h"

#include <cmath>

#include "editor/ESImageEditor.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {
// Screen pixels per picture pixel at the largest zoom.
constexpr double kMaximumPixelZoom = 5;
}  // namespace

ESEditorZoomingScrollView::ESEditorZoomingScrollView(ESImageEditor* editor,
                                                     ESCapturedImageSet* imageSet)
    : _editor(editor) {
    // Created with an empty frame; update() gives it its real one once a picture or mask size is
    // known.
    _paintableView = View::create<ESPaintableImageView>(Rect{}, imageSet);
    _paintableView->setContentMode(ContentMode::Center);
    _paintableView->setBackgroundColor(Color::clear());
    _paintableView->setOpaque(false);
    _paintableView->setEditor(editor);
    addSubview(_paintableView);
    setBackgroundPattern(Image::named("backgroundSmall", Screen::main().scale));
    setShowsScrollIndicators(false);
    setDecelerationRate(kDecelerationFast);
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    delegate.viewForZooming = [this](ScrollView&) -> View* { return _paintableView.get(); };
    // Scrolling or zooming in the middle of a stroke throws the stroke away.
    delegate.willBeginDragging = [this](ScrollView&) { _paintableView->clearPaintMask(); };
    delegate.didEndDragging = [this](ScrollView&, bool) { _paintableView->clearPaintMask(); };
    delegate.willBeginZooming = [this](ScrollView&, View*) { _paintableView->clearPaintMask(); };
    delegate.didEndZooming = [this](ScrollView&, View*, double scale) {
        _paintableView->clearPaintMask();
        _paintableView->setScale(float(scale));
    };
}

void ESEditorZoomingScrollView::setImage(std::optional<Picture> picture) {
    setImage(ShownPicture::prepare(std::move(picture), screenPixelSize()));
}

void ESEditorZoomingScrollView::setImage(ShownPicture shown) {
    // Size and orientation are read before the picture is moved into the painting view, as `shown`
    // can't be relied on afterwards. Without a picture update() is skipped, so the zoom and the
    // last size stay.
    std::optional<Size> size;
    ImageOrientation orientation = ImageOrientationUp;
    if (shown.picture) {
        size = Size{double(shown.picture->pixelWidth()), double(shown.picture->pixelHeight())};
        orientation = shown.picture->imageOrientation();
    }
    _paintableView->showPrepared(std::move(shown));
    if (size)
        update(*size, orientation, false);
}

void ESEditorZoomingScrollView::setMask(const cv::Mat* mask, ImageOrientation orientation) {
    // Copying a cv::Mat copies only its header, so the caller remains a second holder of the
    // pixels. A null mask becomes an empty one.
    takeMask(mask ? *mask : cv::Mat(), orientation);
}

void ESEditorZoomingScrollView::takeMask(cv::Mat mask, ImageOrientation orientation) {
    const Size size{double(mask.cols), double(mask.rows)};
    const bool none = mask.empty();
    _paintableView->takeMask(std::move(mask));
    if (!none)
        update(size, orientation, false);
}

void ESEditorZoomingScrollView::update(Size size, ImageOrientation orientation, bool force) {
    // An empty size also raises the flag, and the return below leaves it raised, so the next real
    // size starts the zoom over even if it equals the one before.
    if (size != _imageSize)
        _forceZoomReset = true;
    _imageSize = size;
    if (size.width == 0 && size.height == 0)
        return;
    bool reset = std::exchange(_forceZoomReset, false);
    if (reset) {
        // Both limits go to 1 first because setZoomScale() clamps to them. The painting view's
        // frame must then be set at zoom 1, where one picture pixel is one point.
        setMaximumZoomScale(1);
        setMinimumZoomScale(1);
        setZoomScale(1);
        setContentSize({0, 0});
    }
    _paintableView->initContextWithSize(size, orientation, force);
    _paintableView->setHidden(false);
    if (!reset)
        return;
    // A picture stored as 4000 by 3000 with swapped coordinates is shown as 3000 by 4000. An
    // orientation value past the last known one gives an empty size, for which no fit is computed
    // and the limits stay at 1.
    Size shown = orientation > ImageOrientationRightMirrored ? Size{}
                 : areCoordinatesSwapped(orientation)        ? Size{size.height, size.width}
                                                             : size;
    _paintableView->setFrame({{0, 0}, shown});
    setContentSize(shown);
    // A new picture size needs new limits even in a canvas of the same size.
    _oldSize = {};
    setMaxMinZoomScalesForCurrentBounds();
    setNeedsLayout();
}

void ESEditorZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    Size frameSize = frame().size;
    if ((_imageSize.width == 0 && _imageSize.height == 0) || frameSize == _oldSize)
        return;
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    _oldSize = frameSize;
    Size content = _paintableView->bounds().size;
    if (content.width <= 0 || content.height <= 0)
        return;
    // A 400 by 800 canvas and a 4000 by 2000 picture give x = 0.1 and y = 0.4; the smaller, 0.1,
    // shows the whole picture.
    double x = frameSize.width / content.width, y = frameSize.height / content.height;
    // A picture smaller than the canvas is never enlarged.
    double fit = y > 1 && x > 1 ? 1 : std::min(x, y);
    double screenScale = Screen::main().scale;
    // On a screen with scale 2 the limit is 5 / 2 = 2.5 points per picture pixel, which is 5
    // screen pixels.
    setMaximumZoomScale(screenScale > 0 ? kMaximumPixelZoom / screenScale : kMaximumPixelZoom);
    setMinimumZoomScale(fit);
    // Must follow both limits, or the painting view would get a scale clamped to the old ones.
    setZoomScale(fit);
    Rect f = _paintableView->frame();
    // Only the origin is reset here; the layout requested next centres the view again.
    _paintableView->setFrame({0, 0, f.width(), f.height()});
    setNeedsLayout();
}

void ESEditorZoomingScrollView::setZoomScale(double scale, bool animated) {
    // The base class gets the scale as asked, so the painting view's copy is clamped here.
    // std::clamp needs the minimum to be no larger than the maximum.
    _paintableView->setScale(float(std::clamp(scale, minimumZoomScale(), maximumZoomScale())));
    ScrollView::setZoomScale(scale, animated);
}

void ESEditorZoomingScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    Size b = bounds().size;
    Rect f = _paintableView->frame();
    // A 400 point canvas around a 301 point picture gives 99 / 2 = 49.5, rounded down to 49 to
    // stay on whole points. A side that fills the canvas starts at 0 and scrolls.
    Rect centred{b.width > f.width() ? std::floor((b.width - f.width()) / 2) : 0,
                 b.height > f.height() ? std::floor((b.height - f.height()) / 2) : 0, f.width(),
                 f.height()};
    if (centred != f)
        _paintableView->setFrame(centred);
}

void ESEditorZoomingScrollView::setPaintColor(const Color& color) {
    _paintColor = color;
    _paintableView->setColor(color);
}

void ESEditorZoomingScrollView::setInvertedPainting(bool inverted) {
    _invertedPainting = inverted;
    _paintableView->setInvertedPainting(inverted);
}

void ESEditorZoomingScrollView::setPaintingEnabled(bool enabled) {
    _paintingEnabled = enabled;
    _paintableView->setPaintingEnabled(enabled);
}

// The painting view object itself is kept, so later calls through it still find one, but it holds
// no editor or picture and is out of the view tree.
void ESEditorZoomingScrollView::willDisappear() {
    _paintColor.reset();
    _editor = nullptr;
    _paintableView->setEditor(nullptr);
    _paintableView->removeFromSuperview();
    _paintableView->setPicture(std::nullopt);
    _paintableView->releaseResources();
}

bool ESEditorZoomingScrollView::isCanvasTouch(const TouchSet& touches) const {
    // The first touch decides for the whole set. A touch whose view no longer exists counts as a
    // canvas touch.
    if (touches.empty())
        return false;
    auto view = touches.front()->view.lock();
    return !view || !view->isDescendantOf(_paintableView.get());
}

void ESEditorZoomingScrollView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (isCanvasTouch(touches))
        _paintableView->touchesBegan(touches, event);
}

void ESEditorZoomingScrollView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (isCanvasTouch(touches))
        _paintableView->touchesMoved(touches, event);
}

void ESEditorZoomingScrollView::touchesEnded(const TouchSet& touches, const Event& event) {
    if (isCanvasTouch(touches))
        _paintableView->touchesEnded(touches, event);
}

void ESEditorZoomingScrollView::contentTouchEnded(const Touch& touch) {
    // The picture view, when it reports taps to the canvas, came first with this touch.
    if (std::exchange(reportedByPictureView_, nullptr) == &touch)
        return;
    if (auto view = touch.view.lock())
        reportTap(this, *view, touch);
    // A double tap reported just above sets the marker too. Left in place, it could swallow a
    // later touch that happens to have the same address.
    reportedByPictureView_ = nullptr;
}

void ESEditorZoomingScrollView::doubleTapDetected(View&, const Touch& touch) {
    // Set before the check below, so the touch counts as reported even while double taps don't
    // zoom.
    reportedByPictureView_ = &touch;
    if (!handleTouches)
        return;
    // The brush callout's planned hiding, among others.
    if (_editor)
        RunLoop::main().cancelDelayedCalls(_editor);
    // Below the largest zoom a double tap goes in on the tapped point, given in the painting
    // view's coordinates; at the largest it goes back to the fitted size.
    if (zoomScale() != maximumZoomScale()) {
        Point p = touch.locationIn(_paintableView.get());
        zoomToRect({p.x, p.y, 1, 1}, true);
    } else {
        setZoomScale(minimumZoomScale(), true);
    }
}

}  // namespace nembrix
