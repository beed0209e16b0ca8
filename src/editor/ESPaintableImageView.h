#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "editor/ESPaintingEditor.h"
#include "editor/ShownPicture.h"
#include "imageio/Picture.h"
#include "platform/ImageView.h"
#include "widgets/ESTapDetectingView.h"

namespace nembrix {

class ESCapturedImageSet;
class ESStrokeLayerView;
class LiftPictures;

// The photo with a paint layer over it. In touch-up mode one finger paints a stroke into a
// bitmap of the picture's stored size; when it lifts, the stroke is written into a working copy
// of the set's final blend mask, the set renders the picture again on its work queue and the
// result is shown. One level of undo. A set of more than two pictures has a layer per picture
// above the first; a stroke then writes into all of them (see blendStrokeIntoLayers).
//
// Taps (a double tap zooms the canvas) go to `tapDelegate`; the touches themselves end here.
//
// The view's own coordinates are the displayed picture's pixels (the canvas zooms the view, not
// the picture). All touch handling, drawing and blending runs on the main thread; while the set
// renders, the view takes no touches, so the mask does not change under the render.
class ESPaintableImageView : public ESTapDetectingImageView {
  public:
    // `imageSet` defaults to the process-wide set.
    explicit ESPaintableImageView(const Rect& frame = {}, ESCapturedImageSet* imageSet = nullptr);
    ~ESPaintableImageView() override;

    // The picture shown under the paint layer (the final picture with its effect), kept with its
    // orientation tag so that it can be saved as it is.
    void setPicture(std::optional<Picture> picture);
    // The same with its image made already (off the main thread).
    void showPrepared(ShownPicture shown);
    const std::optional<Picture>& picture() const { return picture_; }

    // The canvas zoom (screen points per bitmap pixel); keeps strokes 20 points wide at any zoom.
    void setScale(float scale);
    float scale() const { return _scale; }

    // Prepares the stroke bitmap for a picture of `size` stored pixels; a new size starts a new
    // empty bitmap. The set's captured orientation governs, not `orientation`.
    void initContextWithSize(Size size, ImageOrientation orientation, bool forceMaskRecalculation);

    // The working copy of the final blend mask (deep copies in and out); dropping the undo copy.
    void setMask(const cv::Mat* mask);
    // The same, taking `mask`'s pixels over as they are when nobody else holds them (the caller
    // gave its only reference): a picture-sized copy saved. Otherwise they are copied.
    void takeMask(cv::Mat mask);
    Picture getMask() const;
    const cv::Mat& maskImage() const { return _maskImage; }
    // Sets of more than two pictures: the final mask layers 3..N over the working mask (which is
    // layer 2), copied in. Given after the mask, which drops them; none for a set of two.
    void setUpperLayers(const std::vector<cv::Mat>& layers);
    // All working layers 2..N ([0] is maskImage()), sharing their pixels.
    std::vector<cv::Mat> maskLayers() const;

    Point transformPoint(Point p) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

    // Writes the painted stroke into the mask; true when the stroke painted any pixel.
    bool blendMask(bool inverted);
    void recalculateMask();
    // Renders the set with the working mask on its work queue and shows the result.
    void applyMask();
    // Drops a half-painted stroke without touching the mask.
    void clearPaintMask();
    bool canUndo() const { return _prevMask.total() > 0; }
    void undo();
    // Strokes applied to the mask given last and not undone: the mask then differs from it.
    int appliedStrokes() const { return appliedStrokes_; }
    void releaseResources();

    Color color() const { return color_; }
    void setColor(const Color& color) { color_ = color; }
    bool paintingEnabled() const { return paintingEnabled_; }
    // Enabling painting the first time also makes the lifts' kept pictures ready on the set's
    // queue.
    void setPaintingEnabled(bool enabled);
    bool invertedPainting() const { return invertedPainting_; }
    void setInvertedPainting(bool inverted) { invertedPainting_ = inverted; }
    // With upper layers: the picture (1..N) a stroke makes show; the brush's colour says how
    // strongly a pixel was painted.
    int paintedPicture() const { return paintedPicture_; }
    void setPaintedPicture(int which) { paintedPicture_ = which; }
    ESPaintingEditor* editor() const { return _editor; }
    void setEditor(ESPaintingEditor* editor) { _editor = editor; }

    // The paint layer over the photo (shows the stroke bitmap while a stroke is painted).
    const std::shared_ptr<ESStrokeLayerView>& paintView() const { return _paintView; }
    // True while the set renders an applied stroke.
    bool isApplying() const { return applying_; }

  private:
    void drawToCache();
    void unsetPoints();
    void showStrokeBitmap();
    void finishApplying(ShownPicture shown);
    void dropStrokeUndoMask();

    ESCapturedImageSet& _imageSet;
    std::shared_ptr<ESStrokeLayerView> _paintView;
    ESPaintingEditor* _editor = nullptr;
    cairo_surface_t* _paintContext = nullptr;
    cv::Mat _maskImage;
    cv::Mat _prevMask;
    // The mask as it was when the stroke now painted began; it becomes the undo copy only once
    // the stroke is applied, so a stroke that is thrown away leaves the undo copy alone.
    cv::Mat strokeUndoMask_;
    // Layers 3..N of a set of more than two pictures, with their undo copies as above.
    std::vector<cv::Mat> upperLayers_, prevUpperLayers_, strokeUndoUpperLayers_;
    int paintedPicture_ = 1;
    int appliedStrokes_ = 0;
    float _scale = 1.0f;
    bool _shallStoreMask = true;
    Size _imageSize;
    Point _point0{-1, -1}, _point1{-1, -1}, _point2{-1, -1}, _point3{-1, -1};
    Color color_ = Color::black();
    bool paintingEnabled_ = false;
    bool invertedPainting_ = false;
    bool applying_ = false;
    std::optional<Picture> picture_;
    // The pictures the lifts make, kept from one lift to the next (shared with a running job).
    std::shared_ptr<LiftPictures> liftPictures_;
    // Where the stroke painted, in stored pixels (origin top left): blending and clearing look
    // only there, so a lift costs little besides the render.
    cv::Rect strokeBounds_;
};

// The transparent layer that shows the stroke bitmap (kept in the stored layout) turned into the
// displayed layout of the picture under it.
class ESStrokeLayerView : public ImageView {
  public:
    using ImageView::ImageView;
    void setOrientation(ImageOrientation orientation) { orientation_ = orientation; }
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    ImageOrientation orientation_ = ImageOrientationUp;
};

}  // namespace nembrix
