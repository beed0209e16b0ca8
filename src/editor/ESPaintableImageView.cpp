/*
 * Turns finger strokes over a photo into changes of a blend mask and shows the picture rendered
 * again with it. Touch points go through transformPoint into a cairo bitmap of the picture's
 * stored size, while strokeBounds_ gathers the area they covered. When the finger lifts,
 * recalculateMask blends that area into the working mask, and applyMask queues a render whose
 * result returns to finishApplying on the main thread. A copy of the mask taken at the start of a
 * stroke becomes the undo copy only if the stroke is blended. The mask must be given before upper
 * layers, and initContextWithSize must set the size before strokes can be drawn.
 */
#include "editor/ESPaintableImageView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Log.h"
#include "editor/LiftPictures.h"
#include "editor/StrokeGeometry.h"
#include "editor/StrokeMask.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/BitmapContext.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {
// Stroke width in screen points, whatever the zoom.
constexpr double kStrokeWidthPoints = 20;

}  // namespace

void ESStrokeLayerView::draw(cairo_t* cr, const Rect&) {
    if (!image())
        return;
    const Size stored{static_cast<double>(image()->pixelWidth()),
                      static_cast<double>(image()->pixelHeight())};
    // The bitmap keeps the stored layout, so turning it happens here, at draw time, and blending
    // can compare it with the mask pixel for pixel.
    const AffineTransform t = storedToDisplayedTransform(stored, orientation_);
    cairo_save(cr);
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr, &m);
    // Set after the transform because cairo ties a source to the coordinate space in force at the
    // time it is set.
    cairo_set_source_surface(cr, image()->surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

ESPaintableImageView::ESPaintableImageView(const Rect& frame, ESCapturedImageSet* imageSet)
    : ESTapDetectingImageView(frame),
      _imageSet(imageSet ? *imageSet : ESCapturedImageSet::instance()) {
    _paintView = View::create<ESStrokeLayerView>(Rect{0, 0, frame.width(), frame.height()});
    _paintView->setBackgroundColor(Color::clear());
    _paintView->setOpaque(false);
    // Half transparent, so the photo stays visible under the stroke.
    _paintView->setAlpha(0.5);
    _paintView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Touches pass through the paint layer to this view.
    _paintView->setUserInteractionEnabled(false);
    addSubview(_paintView);
    setUserInteractionEnabled(true);
}

// _paintContext owns one reference to its surface; it is also given back when the size changes and
// in releaseResources.
ESPaintableImageView::~ESPaintableImageView() {
    if (_paintContext)
        cairo_surface_destroy(_paintContext);
}

// Does the conversion for the screen on the calling thread; showPrepared takes one that was made
// elsewhere.
void ESPaintableImageView::setPicture(std::optional<Picture> picture) {
    showPrepared(ShownPicture::prepare(std::move(picture), screenPixelSize()));
}

void ESPaintableImageView::showPrepared(ShownPicture shown) {
    picture_ = std::move(shown.picture);
    setImage(std::move(shown.image));
}

void ESPaintableImageView::setScale(float scale) {
    if (_scale > 0) {
        ESLogDebug("scale set to: %f", scale);
        _scale = scale;
    }
}

// The point (-1, -1) stands for "not set"; drawToCache draws nothing while _point1 is unset.
void ESPaintableImageView::unsetPoints() {
    _point0 = _point1 = _point2 = _point3 = Point{-1, -1};
}

// A new size throws away the bitmap and any stroke in it. With an unchanged size nothing happens
// unless a recalculation is forced, which blends the stroke painted so far.
void ESPaintableImageView::initContextWithSize(Size size, ImageOrientation,
                                               bool forceMaskRecalculation) {
    const bool hasMask = _maskImage.rows > 0 && _maskImage.cols > 0;
    if (size != _imageSize) {
        _imageSize = size;
        // The stroke bitmap is made at the first stroke: a picture-sized clear surface costs
        // enough to stall the screen's first frame.
        if (_paintContext)
            cairo_surface_destroy(_paintContext);
        _paintContext = nullptr;
        _paintView->setImage(nullptr);
        strokeBounds_ = cv::Rect();
        ESLog("initContext: width = %ld, height = %ld, orientation: %s",
              static_cast<long>(size.width), static_cast<long>(size.height),
              imageOrientationName(_imageSet.capturedOrientation()));
        unsetPoints();
        // The layer's image was just cleared, so blendMask returns false here and the call only
        // drops the pending undo copy.
        if (hasMask)
            recalculateMask();
    } else if (forceMaskRecalculation && hasMask) {
        recalculateMask();
    }
}

void ESPaintableImageView::setMask(const cv::Mat* mask) {
    // Passing the mask by value adds a second holder, so takeMask clones it and the caller's
    // pixels stay untouched. A null pointer gives an empty mask.
    takeMask(mask ? *mask : cv::Mat());
}

// Everything tied to the former mask goes with it: undo copies, upper layers and the stroke count.
// That is why setUpperLayers has to come afterwards.
void ESPaintableImageView::takeMask(cv::Mat mask) {
    // Strokes write into the working copy, so pixels someone else still holds are copied.
    const bool onlyHolder = mask.u != nullptr && mask.u->refcount == 1 && mask.isContinuous();
    _maskImage = onlyHolder ? std::move(mask) : mask.clone();
    _prevMask = cv::Mat();
    strokeUndoMask_ = cv::Mat();
    upperLayers_.clear();
    prevUpperLayers_.clear();
    strokeUndoUpperLayers_.clear();
    _shallStoreMask = true;
    appliedStrokes_ = 0;
}

namespace {
// Copying the vector alone would copy only matrix headers that share their pixels, and a stroke
// would then alter the undo copy as well.
std::vector<cv::Mat> deepCopies(const std::vector<cv::Mat>& layers) {
    std::vector<cv::Mat> copies;
    copies.reserve(layers.size());
    for (const cv::Mat& layer : layers)
        copies.push_back(layer.clone());
    return copies;
}
}  // namespace

void ESPaintableImageView::setUpperLayers(const std::vector<cv::Mat>& layers) {
    upperLayers_ = deepCopies(layers);
    prevUpperLayers_.clear();
    strokeUndoUpperLayers_.clear();
}

std::vector<cv::Mat> ESPaintableImageView::maskLayers() const {
    // These are headers over the working pixels, so blendMask can write into the layers through
    // them.
    std::vector<cv::Mat> layers{_maskImage};
    layers.insert(layers.end(), upperLayers_.begin(), upperLayers_.end());
    return layers;
}

Picture ESPaintableImageView::getMask() const {
    return Picture::imageWithCVMat(_maskImage, _imageSet.capturedOrientation());
}

Point ESPaintableImageView::transformPoint(Point p) const {
    ESLogDebug("point: %f x %f", p.x, p.y);
    return strokeBitmapPoint(p, _imageSize, _imageSet.capturedOrientation());
}

void ESPaintableImageView::setPaintingEnabled(bool enabled) {
    // liftPictures_ also serves as the mark that the preparation was queued, so switching painting
    // off and on does not repeat it.
    paintingEnabled_ = enabled;
    if (!enabled || liftPictures_)
        return;
    // The first two lifts would each fill picture-sized buffers for the first time (the effect's
    // output, the screen image), which costs more to fault in than the lift's own work. Both pairs
    // are made here, on the queue, while the person starts a stroke.
    liftPictures_ = std::make_shared<LiftPictures>();
    ESCapturedImageSet* set = &_imageSet;
    // The job holds the set and the shared pictures but not the view, so it can finish after the
    // view is gone; the set must still exist then.
    set->queue().async([set, screen = screenPixelSize(), pictures = liftPictures_] {
        pictures->make(*set, screen);
        pictures->make(*set, screen);
    });
}

void ESPaintableImageView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!paintingEnabled_ || event.allTouches.size() >= 2 || touches.empty())
        return;
    // Clearing the older points keeps a new stroke from being joined to the end of the last one.
    _point0 = _point1 = _point2 = Point{-1, -1};
    _point3 = transformPoint(touches.front()->locationIn(this));
}

void ESPaintableImageView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!paintingEnabled_ || event.allTouches.size() >= 2 || touches.empty())
        return;
    // The copy is taken at the first move, not at touch down, so a plain tap costs no mask copy.
    if (_shallStoreMask) {
        _shallStoreMask = false;
        strokeUndoMask_ = _maskImage.clone();
        strokeUndoUpperLayers_ = deepCopies(upperLayers_);
    }
    // The points shift by one per move, and the curve runs from _point1 to _point2, one sample
    // behind the finger. After a start at A and moves to B, C and D, the first move draws nothing,
    // the second draws A to B with _point0 unset, and the third draws B to C.
    _point0 = _point1;
    _point1 = _point2;
    _point2 = _point3;
    _point3 = transformPoint(touches.front()->locationIn(this));
    drawToCache();
}

void ESPaintableImageView::touchesEnded(const TouchSet& touches, const Event&) {
    // The delegate may take this view out of its parent.
    auto self = shared_from_this();
    if (!touches.empty())
        reportTap(tapDelegate, *this, *touches.front());
    if (!paintingEnabled_)
        return;
    // Also runs after a plain tap: with no stroke to blend it only resets the undo state.
    recalculateMask();
}

void ESPaintableImageView::drawToCache() {
    if (_editor)
        _editor->hideBrushView();
    if (!_paintContext && _imageSize.width >= 1 && _imageSize.height >= 1) {
        // A fresh image surface is transparent.
        _paintContext = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(_imageSize.width),
                                                   int(_imageSize.height));
    }
    if (!_paintContext)
        return;
    if (isStrokePointSet(_point1)) {
        const SegmentControls controls = smoothSegmentControls(_point0, _point1, _point2, _point3);
        cairo_t* cr = cairo_create(_paintContext);
        // The bitmap's coordinates have their origin at the bottom left.
        cairo_translate(cr, 0, _imageSize.height);
        cairo_scale(cr, 1, -1);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        setSourceColor(cr, color_);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Dividing by the zoom keeps the width constant on the screen: at a scale of 2 the pen is
        // 10 bitmap pixels wide and shows as 20 points.
        cairo_set_line_width(cr, kStrokeWidthPoints / _scale);
        cairo_move_to(cr, _point1.x, _point1.y);
        cairo_curve_to(cr, controls.control1.x, controls.control1.y, controls.control2.x,
                       controls.control2.y, _point2.x, _point2.y);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // The curve lies inside the hull of its four points; the pen reaches half its width
        // (and a pixel of antialiasing) beyond.
        const double reach = kStrokeWidthPoints / _scale / 2 + 2;
        double minX = _point1.x, maxX = _point1.x, minY = _point1.y, maxY = _point1.y;
        for (const Point p : {_point2, controls.control1, controls.control2}) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        const double height = _imageSize.height;
        // Rows count from the top while the curve's y counts from the bottom, so maxY gives the
        // upper edge. With a height of 100, y from 20 to 30 and a scale of 1, reach is 12 and the
        // rows run from 58 up to, but not including, 93.
        const cv::Rect segment(
            cv::Point(int(std::floor(minX - reach)), int(std::floor(height - maxY - reach))),
            cv::Point(int(std::ceil(maxX + reach)) + 1, int(std::ceil(height - minY + reach)) + 1));
        // Clipping to the picture is required because blendMask uses the rectangle to cut
        // submatrices, and OpenCV rejects one that reaches outside the matrix.
        const cv::Rect picture(0, 0, int(_imageSize.width), int(_imageSize.height));
        strokeBounds_ =
            strokeBounds_.empty() ? (segment & picture) : (strokeBounds_ | (segment & picture));
    }
    showStrokeBitmap();
}

void ESPaintableImageView::showStrokeBitmap() {
    // After the first move the image is set although nothing has been drawn yet; blendMask
    // therefore also checks strokeBounds_.
    _paintView->setOrientation(_imageSet.capturedOrientation());
    // The layer shares the bitmap's pixels; nothing is copied per move.
    _paintView->setImage(Image::fromSurface(_paintContext, 1.0));
}

bool ESPaintableImageView::blendMask(bool inverted) {
    if (!_paintView->image()) {
        if (_maskImage.cols == 0)
            ESLog("blendMask: invalid images!");
        return false;
    }
    // The mask's displayed size against the displayed size of the layer's picture; both are
    // shown in the set's orientation, so comparing the stored sizes is the same test.
    const ImagePtr& paint = _paintView->image();
    if (_maskImage.cols != paint->pixelWidth() || _maskImage.rows != paint->pixelHeight() ||
        _maskImage.type() != CV_8UC1) {
        ESLog("blendMask: mask sizes don't match!");
        return false;
    }
    if (strokeBounds_.empty())
        return false;
    // Cairo may still hold drawing back, so it is flushed before the pixels are read directly.
    cairo_surface_flush(paint->surface());
    // Wraps the surface's pixels without copying; the stride is passed because cairo may pad its
    // rows.
    const cv::Mat stroke(paint->pixelHeight(), paint->pixelWidth(), CV_8UC4,
                         cairo_image_surface_get_data(paint->surface()),
                         cairo_image_surface_get_stride(paint->surface()));
    std::optional<int> largest;
    if (upperLayers_.empty()) {
        // A view into _maskImage, so the blend changes the working mask in place.
        cv::Mat maskPart = _maskImage(strokeBounds_);
        largest = blendStrokeIntoMask(stroke(strokeBounds_), maskPart, inverted);
    } else {
        // All layers are checked before any is written, so a mismatch leaves every one of them
        // unchanged.
        for (const cv::Mat& layer : upperLayers_)
            if (layer.size() != _maskImage.size() || layer.type() != CV_8UC1) {
                ESLog("blendMask: mask sizes don't match!");
                return false;
            }
        std::vector<cv::Mat> parts;
        for (const cv::Mat& layer : maskLayers())
            parts.push_back(layer(strokeBounds_));
        // There is one more picture than there are layers: two layers mean pictures 1 to 3, and a
        // request for 4 becomes 3.
        const int picture = std::clamp(paintedPicture_, 1, int(parts.size()) + 1);
        largest =
            blendStrokeIntoLayers(stroke(strokeBounds_), parts, picture,
                                  strokeStrengthOfColour(color_.red, color_.green, color_.blue));
    }
    if (!largest)
        return false;
    ESLog("max: %d", *largest);
    return true;
}

// The stroke is already in the mask when the copy from its start becomes the undo copy, replacing
// the older one. Without such a copy, the existing undo copy and the count stay as they are, but
// the render still runs.
void ESPaintableImageView::recalculateMask() {
    if (!blendMask(invertedPainting_)) {
        dropStrokeUndoMask();
        return;
    }
    if (!strokeUndoMask_.empty()) {
        _prevMask = std::move(strokeUndoMask_);
        strokeUndoMask_ = cv::Mat();
        prevUpperLayers_ = std::move(strokeUndoUpperLayers_);
        strokeUndoUpperLayers_.clear();
        ++appliedStrokes_;
    }
    applyMask();
}

// A stroke that is not applied must not become the undo point: the next stroke takes its own.
void ESPaintableImageView::dropStrokeUndoMask() {
    strokeUndoMask_ = cv::Mat();
    strokeUndoUpperLayers_.clear();
    _shallStoreMask = true;
}

void ESPaintableImageView::applyMask() {
    // Touches stay off until finishApplying, because the queued render reads the same pixels that
    // a new stroke would write.
    setUserInteractionEnabled(false);
    applying_ = true;
    if (_editor && _editor->activity()) {
        _editor->activity()->setHidden(false);
        _editor->activity()->startAnimating();
    }
    // Held weakly so that a render does not keep a closed view alive; its result is then dropped.
    std::weak_ptr<View> weakSelf = shared_from_this();
    ESCapturedImageSet* set = &_imageSet;
    cv::Mat mask = _maskImage;
    // An empty list selects the single-mask render below; otherwise the working mask goes first
    // and the upper layers follow.
    std::vector<cv::Mat> layers = upperLayers_.empty() ? std::vector<cv::Mat>() : maskLayers();
    const Size screen = screenPixelSize();
    if (!liftPictures_)
        liftPictures_ = std::make_shared<LiftPictures>();
    // The effect and the conversion for the screen run on the queue too, so the main thread
    // only swaps the picture.
    set->queue().async([weakSelf, set, mask, layers, screen, pictures = liftPictures_] {
        if (layers.empty())
            set->renderWithMask(mask);
        else
            set->renderWithMasks(layers);
        // Must follow the render, since it takes its picture from the set.
        auto shown = std::make_shared<ShownPicture>(pictures->make(*set, screen));
        RunLoop::main().dispatchAsync([weakSelf, shown] {
            auto self = std::static_pointer_cast<ESPaintableImageView>(weakSelf.lock());
            if (self)
                self->finishApplying(std::move(*shown));
        });
    });
}

void ESPaintableImageView::finishApplying(ShownPicture shown) {
    setUserInteractionEnabled(true);
    applying_ = false;
    if (_editor && _editor->activity()) {
        _editor->activity()->stopAnimating();
        _editor->activity()->setHidden(true);
    }
    // The new picture goes in before the stroke is cleared, so the painted area does not show the
    // old picture in between.
    showPrepared(std::move(shown));
    setAlpha(1);
    clearPaintMask();
    if (_editor)
        _editor->undoAvailable(canUndo());
    _shallStoreMask = true;
}

void ESPaintableImageView::clearPaintMask() {
    dropStrokeUndoMask();
    if (!_paintView->image())
        return;
    // No flip is applied here, because strokeBounds_ already counts from the top left as cairo
    // does. Only that area is wiped, and the bitmap is kept for the next stroke, so the bounds may
    // be reset only after the fill.
    cairo_t* cr = cairo_create(_paintContext);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, strokeBounds_.x, strokeBounds_.y, strokeBounds_.width,
                    strokeBounds_.height);
    cairo_fill(cr);
    cairo_destroy(cr);
    strokeBounds_ = cv::Rect();
    _paintView->setImage(nullptr);
}

// Puts back the mask from before the last applied stroke and renders again. The undo copy is
// emptied, so a second call in a row returns at once.
void ESPaintableImageView::undo() {
    if (!canUndo())
        return;
    // Assigning replaces the matrix header and writes nothing into the old pixels.
    _maskImage = _prevMask.clone();
    _prevMask = cv::Mat();
    // A set of two pictures has no upper copies, so its empty list is left alone.
    if (!prevUpperLayers_.empty())
        upperLayers_ = std::exchange(prevUpperLayers_, {});
    appliedStrokes_ = std::max(0, appliedStrokes_ - 1);
    if (_editor)
        _editor->undoAvailable(false);
    applyMask();
}

void ESPaintableImageView::releaseResources() {
    _paintView->setImage(nullptr);
    _paintView->removeFromSuperview();
    // Cleared so that a render finishing later does not call into the editor.
    _editor = nullptr;
    if (_paintContext) {
        cairo_surface_destroy(_paintContext);
        _paintContext = nullptr;
    }
    strokeBounds_ = cv::Rect();
    _imageSize = Size{};
    _maskImage = cv::Mat();
    _prevMask = cv::Mat();
    strokeUndoMask_ = cv::Mat();
    upperLayers_.clear();
    prevUpperLayers_.clear();
    strokeUndoUpperLayers_.clear();
    appliedStrokes_ = 0;
    // A job still running keeps its own share of these pictures.
    liftPictures_.reset();
    setPicture(std::nullopt);
}

}  // namespace nembrix
