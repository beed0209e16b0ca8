#include "editor/ESEditorZoomingScrollView.h"

#include <algorithm>
#include <cmath>

#include "editor/ESImageEditor.h"
#include "imagesets/ESCapturedImageSet.h"

namespace nembrix {

ESEditorZoomingScrollView::ESEditorZoomingScrollView(ESImageEditor* editor,
                                                     ESCapturedImageSet* imageSet) {
    _paintableView = View::create<ESPaintableImageView>(Rect{}, imageSet);
    _paintableView->setContentMode(ContentMode::Center);
    _paintableView->setEditor(editor);
    addSubview(_paintableView);
    setBackgroundPattern(Image::named("backgroundSmall"));
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    delegate.viewForZooming = [this](ScrollView&) { return _paintableView.get(); };
}

void ESEditorZoomingScrollView::setImage(std::optional<Picture> picture) {
    const std::optional<Picture> shown = picture;
    _paintableView->setPicture(std::move(picture));
    if (shown)
        update({double(shown->pixelWidth()), double(shown->pixelHeight())},
               shown->imageOrientation(), false);
}

void ESEditorZoomingScrollView::setMask(const cv::Mat* mask, ImageOrientation orientation) {
    _paintableView->setMask(mask);
    if (mask)
        update({double(mask->cols), double(mask->rows)}, orientation, false);
}

void ESEditorZoomingScrollView::update(Size size, ImageOrientation orientation, bool force) {
    const bool reset = size != _imageSize;
    _imageSize = size;
    if (size.width == 0 || size.height == 0)
        return;
    _paintableView->initContextWithSize(size, orientation, force);
    if (!reset)
        return;
    const Size shown = areCoordinatesSwapped(orientation) ? Size{size.height, size.width} : size;
    _paintableView->setTransform({});
    _paintableView->setFrame({{0, 0}, shown});
    _oldSize = {};
    setMaxMinZoomScalesForCurrentBounds();
}

void ESEditorZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    const Size frameSize = bounds().size;
    if (_imageSize.width == 0 || frameSize == _oldSize)
        return;
    _oldSize = frameSize;
    const Size content = _paintableView->bounds().size;
    if (content.width == 0 || content.height == 0)
        return;
    const double fit =
        std::min(1.0, std::min(frameSize.width / content.width, frameSize.height / content.height));
    setMinimumZoomScale(fit);
    setMaximumZoomScale(5.0 / 2);
    setZoomScale(fit);
    _paintableView->setScale(static_cast<float>(fit));
    setNeedsLayout();
}

void ESEditorZoomingScrollView::layoutSubviews() {
    const Size b = bounds().size;
    const Rect f = _paintableView->frame();
    _paintableView->setFrame({b.width > f.width() ? std::floor((b.width - f.width()) / 2) : 0,
                              b.height > f.height() ? std::floor((b.height - f.height()) / 2) : 0,
                              f.width(), f.height()});
}

void ESEditorZoomingScrollView::willDisappear() {
    _paintableView->setEditor(nullptr);
    _paintableView->removeFromSuperview();
    _paintableView->setPicture(std::nullopt);
}

}  // namespace nembrix
