/*
 * Shows the camera preview above the button bar with a frame marking the part in portrait 3:4, and
 * focuses the camera where the preview is tapped. doInit() creates the frame, mask and focus
 * indicator once, layoutSubviews() places everything but the indicator, and the preview layer can
 * be exchanged at any time beneath them. A tap goes from touchesEnded() to the device and then to
 * the indicator, which stays until checkHideFocusIndicator() finds the camera has stopped
 * focusing.
 */
#include "capture/ESCameraCaptureUIView.h"

#include "platform/RunLoop.h"
#include "platform/devices/CaptureSession.h"

namespace nembrix {

namespace {
// A plain coloured rectangle that takes no touches (the frame and mask "layers").
ViewPtr layerView(const Color& colour, double opacity) {
    auto v = View::create<View>();
    v->setBackgroundColor(colour);
    v->setAlpha(opacity);
    v->setUserInteractionEnabled(false);
    return v;
}
}  // namespace

ESCameraCaptureUIView::ESCameraCaptureUIView(const Rect& frame) : View(frame) {
    doInit();
}

ESCameraCaptureUIView::~ESCameraCaptureUIView() {
    // The delayed calls below capture a plain pointer to this view, so none may remain once it is
    // gone.
    RunLoop::main().cancelDelayedCalls(this);
}

void ESCameraCaptureUIView::doInit() {
    // Each is inserted lowest, so from the bottom: preview (later), highlights, shadows, mask.
    mask_ = layerView(Color::black(), 1);
    insertSubviewAt(mask_, 0);
    for (auto& shadow : shadows_) {
        shadow = layerView(Color::black(), 0.2);
        insertSubviewAt(shadow, 0);
    }
    for (auto& highlight : highlights_) {
        highlight = layerView(Color::white(), 0.15);
        insertSubviewAt(highlight, 0);
    }
    // The indicator: a thin yellow square, hidden until a tap focuses.
    focusIndicator_ = View::create<View>(Rect{0, 0, 72, 72});
    focusIndicator_->layer().borderWidth = 1.5;
    focusIndicator_->layer().borderColor = Color{1.0, 0.85, 0.2, 1};
    focusIndicator_->setUserInteractionEnabled(false);
    focusIndicator_->setHidden(true);
    addSubview(focusIndicator_);
    setClipsToBounds(true);
}

// Replaces the layer in use; null just removes it. The new layer gets its frame in the next layout
// pass, which is why one is requested.
void ESCameraCaptureUIView::addPreviewLayer(std::shared_ptr<CaptureVideoPreviewLayer> layer) {
    removePreviewLayer();
    previewLayer_ = std::move(layer);
    if (previewLayer_) {
        previewLayer_->setUserInteractionEnabled(false);
        insertSubviewAt(previewLayer_, 0);
        setNeedsLayout();
    }
}

void ESCameraCaptureUIView::removePreviewLayer() {
    if (previewLayer_)
        previewLayer_->removeFromSuperview();
    previewLayer_.reset();
}

void ESCameraCaptureUIView::setCameraMaskAlpha(double alpha) {
    // The argument is how visible the camera is, the opposite of the mask's own opacity: 1 shows
    // the preview in full, 0 leaves black.
    mask_->setAlpha(1 - alpha);
}

std::shared_ptr<CaptureDevice> ESCameraCaptureUIView::getPreviewLayerDevice(
    const CaptureVideoPreviewLayer* layer) {
    if (!layer || !layer->session() || layer->session()->inputs().empty())
        return nullptr;
    // Of several inputs, the one added last counts.
    return layer->session()->inputs().back()->device();
}

void ESCameraCaptureUIView::layoutSubviews() {
    const double W = bounds().width(), H = bounds().height();
    const double bar = kButtonBarHeight;
    if (previewLayer_)
        previewLayer_->setFrame({0, 0, W, H - bar});
    // The margin above and below a 3:4 picture that is 10 points narrower than the view on each
    // side. With W = 320 and 500 points above the bar, the picture is 300 x 400 and m = (500 -
    // 400) / 2 = 50.
    const double m = ((H - bar) - (W - 20) * 4 / 3) / 2;
    // With margins of 20 points or less the frame is hidden, and its strips keep their old places
    // until there is room again.
    const bool framed = m > 20;
    const Rect shadowFrames[4] = {{0, 0, W, m},
                                  {0, m, 10, H - 2 * m - bar},
                                  {W - 10, m, 10, H - 2 * m - bar},
                                  {0, H - m - bar, W, m}};
    // Lines one point thick along the inner edge of the picture; the side lines start and end a
    // point short so that corners are not drawn twice.
    const Rect highlightFrames[4] = {{10, m, W - 20, 1},
                                     {10, m + 1, 1, H - 2 * m - 2 - bar},
                                     {W - 11, m + 1, 1, H - 2 * m - 2 - bar},
                                     {10, H - m - bar - 1, W - 20, 1}};
    for (int i = 0; i < 4; ++i) {
        shadows_[i]->setHidden(!framed);
        highlights_[i]->setHidden(!framed);
        if (framed) {
            shadows_[i]->setFrame(shadowFrames[i]);
            highlights_[i]->setFrame(highlightFrames[i]);
        }
    }
    // Unlike the preview, the mask reaches down over the button bar's strip as well.
    mask_->setFrame({0, 0, W, H});
}

void ESCameraCaptureUIView::touchesEnded(const TouchSet& touches, const Event& event) {
    auto device = getPreviewLayerDevice(previewLayer_.get());
    // Without a camera that can focus on a point, or for a touch that began in another view, the
    // event is left to the base class.
    if (!device || !device->isFocusPointOfInterestSupported() || touches.empty() ||
        touches.front()->view.lock().get() != this) {
        View::touchesEnded(touches, event);
        return;
    }
    const Point p = touches.front()->locationIn(this);
    const Rect preview = previewLayer_->frame();
    // A tap on the bar's strip lies below the preview and has no place in the camera picture.
    if (p.y >= preview.maxY())
        return;
    const double w = preview.width(), h = preview.height();
    const double c = 0.75 * h;  // on-screen width of the whole 4:3 sensor picture
    // Focus points run from 0 to 1 in the sensor's landscape axes, so the tap's y becomes x, and
    // its x becomes y, reversed. The preview crops the sensor picture's sides by (c - w) / 2. With
    // w = 320 and h = 500, c is 375 and the crop 27.5: a tap at (160, 250) gives (0.5, 0.5), one
    // on the left edge gives y = 1 - 27.5 / 375, about 0.93.
    const Point focus{p.y / h, 1 - (p.x + (c - w) / 2) / c};
    if (!device->lockForConfiguration())
        return;
    // The point is set before the mode so that autofocus runs on the place tapped.
    device->setFocusPointOfInterest(focus);
    if (device->isFocusModeSupported(FocusModeAutoFocus))
        device->setFocusMode(FocusModeAutoFocus);
    device->unlockForConfiguration();
    displayFocusIndicatorAtPoint(p);
}

void ESCameraCaptureUIView::displayFocusIndicatorAtPoint(Point p) {
    focusIndicator_->setHidden(false);
    focusIndicator_->setCenter(p);
    focusIndicator_->setAlpha(0);
    focusIndicator_->setTransform(AffineTransform::scale(3, 3));
    // Drops the hide check of an earlier tap, which would otherwise take this tap's indicator away
    // too soon.
    RunLoop::main().cancelDelayedCalls(this);
    AnimationOptions options;
    options.allowUserInteraction = true;
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        0.3,
        [&] {
            focusIndicator_->setAlpha(1);
            focusIndicator_->setTransform(AffineTransform::identity());
        },
        [this, weak, p](bool) {
            // The view may be gone when the animation ends, so its members are touched only after
            // this check.
            if (weak.expired())
                return;
            focusIndicator_->setCenter(p);
            RunLoop::main().performAfterDelay(
                0.5, [this] { checkHideFocusIndicator(); }, this);
        },
        options);
}

void ESCameraCaptureUIView::checkHideFocusIndicator() {
    if (!focusIndicator_ || focusIndicator_->isHidden())
        return;
    auto device = getPreviewLayerDevice(previewLayer_.get());
    // Looks again every 0.1 s for as long as the camera is still focusing; with no device the
    // indicator fades at once.
    if (device && device->isAdjustingFocus()) {
        RunLoop::main().performAfterDelay(
            0.1, [this] { checkHideFocusIndicator(); }, this);
        return;
    }
    AnimationOptions options;
    options.allowUserInteraction = true;
    options.beginFromCurrentState = true;
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        0.3, [&] { focusIndicator_->setAlpha(0); },
        [this, weak](bool) {
            // A tap during the fade sets the opacity back to 1, and the end of the old fade must
            // then leave the indicator showing.
            if (!weak.expired() && focusIndicator_->alpha() == 0)
                focusIndicator_->setHidden(true);
        },
        options);
}

}  // namespace nembrix
