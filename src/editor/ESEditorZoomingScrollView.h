#pragma once

// Interim canvas: the editor's zooming canvas is being written on its own branch. This keeps
// only what the editor calls (picture, mask, undo, brush, fitting zoom) so the editor and its
// flows can be built and tested; it is replaced by the real canvas when that lands.

#include <memory>
#include <optional>

#include "editor/ESPaintableImageView.h"
#include "platform/ScrollView.h"

namespace nembrix {

class ESImageEditor;
class ESCapturedImageSet;

class ESEditorZoomingScrollView : public ScrollView {
  public:
    ESEditorZoomingScrollView(ESImageEditor* editor, ESCapturedImageSet* imageSet = nullptr);

    bool handleTouches = true;

    void setImage(std::optional<Picture> picture);
    void setMask(const cv::Mat* mask, ImageOrientation orientation);
    void update(Size size, ImageOrientation orientation, bool forceMaskRecalculation);
    std::optional<Picture> getFinalImage() const { return _paintableView->picture(); }
    Picture getMask() const { return _paintableView->getMask(); }
    void undo() { _paintableView->undo(); }
    bool canUndo() const { return _paintableView->canUndo(); }
    void setPaintColor(const Color& color) { _paintableView->setColor(color); }
    void setInvertedPainting(bool inverted) { _paintableView->setInvertedPainting(inverted); }
    void setPaintingEnabled(bool enabled) { _paintableView->setPaintingEnabled(enabled); }
    void setMaxMinZoomScalesForCurrentBounds();
    void willDisappear();
    const std::shared_ptr<ESPaintableImageView>& paintableView() const { return _paintableView; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ESPaintableImageView> _paintableView;
    Size _imageSize;
    Size _oldSize;
};

}  // namespace nembrix
