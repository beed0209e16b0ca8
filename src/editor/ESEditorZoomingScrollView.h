#pragma once

#include <memory>
#include <optional>

#include "editor/ESPaintableImageView.h"
#include "platform/ScrollView.h"
#include "widgets/ESTapDetectingViewDelegate.h"

namespace nembrix {

class ESImageEditor;
class ESCapturedImageSet;

// The editor's canvas: the painting view fitted into the screen (never enlarged), zoomable up to
// 5 screen pixels per picture pixel by pinching or double-tapping, and kept centred. It hands the
// painting view the picture, the mask, the brush and the zoom scale, passes it the touches that
// land on the canvas itself, and throws away a half-painted stroke when the user scrolls or
// zooms. The zoom starts over only when a picture or mask of another pixel size arrives.
class ESEditorZoomingScrollView : public ScrollView, public ESTapDetectingViewDelegate {
  public:
    // `editor` is not owned (it owns the canvas); `imageSet` defaults to the process-wide set.
    explicit ESEditorZoomingScrollView(ESImageEditor* editor,
                                       ESCapturedImageSet* imageSet = nullptr);

    // Double taps zoom only while this holds (not in touch-up mode, not while the editor works).
    bool handleTouches = true;

    void setImage(std::optional<Picture> picture);
    void setImage(ShownPicture shown);
    void setMask(const cv::Mat* mask, ImageOrientation orientation);
    // As setMask, the pixels taken over when `mask` is their only holder (see
    // ESPaintableImageView::takeMask); an empty mask is none.
    void takeMask(cv::Mat mask, ImageOrientation orientation);
    // `size`: the picture's or mask's pixel size in stored orientation.
    void update(Size size, ImageOrientation orientation, bool forceMaskRecalculation);
    std::optional<Picture> getFinalImage() const { return _paintableView->picture(); }
    Picture getMask() const { return _paintableView->getMask(); }
    void undo() { _paintableView->undo(); }
    bool canUndo() const { return _paintableView->canUndo(); }
    // True while the mask holds strokes (applied and not undone) since it was last given.
    bool hasAppliedStrokes() const { return _paintableView->appliedStrokes() > 0; }
    void setPaintColor(const Color& color);
    void setInvertedPainting(bool inverted);
    // Sets of more than two pictures (see ESPaintableImageView): the layers above the mask, all
    // working layers, and the picture a stroke shows.
    void setUpperLayers(const std::vector<cv::Mat>& layers) {
        _paintableView->setUpperLayers(layers);
    }
    std::vector<cv::Mat> maskLayers() const { return _paintableView->maskLayers(); }
    void setPaintedPicture(int which) { _paintableView->setPaintedPicture(which); }
    void setPaintingEnabled(bool enabled);
    // Fits the picture to the canvas when the canvas's size changed since the last time.
    void setMaxMinZoomScalesForCurrentBounds();
    // Lets go of the editor and of every picture and mask the painting view holds.
    void willDisappear();
    const std::shared_ptr<ESPaintableImageView>& paintableView() const { return _paintableView; }
    Size imageSize() const { return _imageSize; }

    // Passes the scale to the painting view first, so strokes keep their width.
    void setZoomScale(double scale, bool animated = false) override;
    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void doubleTapDetected(View& view, const Touch& touch) override;

  protected:
    // Taps on the picture are seen here, as the canvas watches every touch inside it.
    void contentTouchEnded(const Touch& touch) override;

  private:
    // True for touches that landed on the canvas itself, which the painting view does not see.
    bool isCanvasTouch(const TouchSet& touches) const;

    ESImageEditor* _editor;
    std::shared_ptr<ESPaintableImageView> _paintableView;
    std::optional<Color> _paintColor;
    bool _paintingEnabled = false, _invertedPainting = false;
    Size _imageSize;
    bool _forceZoomReset = true;
    Size _oldSize;
    // A double tap already handled for the touch now ending, so it zooms once.
    const Touch* reportedByPictureView_ = nullptr;
};

}  // namespace nembrix
