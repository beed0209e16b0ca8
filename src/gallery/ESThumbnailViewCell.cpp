/*
 * Shows one row of thumbnails and turns single-finger touches on them into delegate calls. Each
 * place keeps its untouched picture and derives the shown one from its marked and pressed flags.
 * The cell sets the places out for the current count, fills them through setImage(), and remembers
 * the pressed place from touch down until it reports the touch as ended or cancelled. When a cell
 * is reused it posts a notification, so that its owner can detach pending work, and then empties
 * its places.
 */
#include "gallery/ESThumbnailViewCell.h"

#include "imagesets/ThumbnailMetrics.h"
#include "platform/Animation.h"
#include "platform/BitmapContext.h"
#include "platform/NotificationCenter.h"

namespace nembrix {

namespace {

constexpr double kFadeIn = 0.3;
constexpr double kFadeOut = 0.15;

// The picture dimmed to 0.6 with a white glow, and the check mark when marked.
ImagePtr highlighted(const Image& picture, bool withCheck) {
    const Size size = picture.size();
    BitmapContext g(size, picture.scale());
    g.setShadow({0, 0}, 0.9, Color::white());
    g.drawImage(picture, {0, 0, size.width, size.height}, 0.6);
    // Cleared so that the check mark is drawn without the glow.
    g.clearShadow();
    if (withCheck) {
        if (auto check = Image::named("check")) {
            const Size c = check->size();
            // Sits 8 points from the right edge and 6 from the bottom: a 20 by 20 mark on a 100 by
            // 120 picture goes to (72, 94).
            g.drawImage(*check,
                        {size.width - 8 - c.width, size.height - 6 - c.height, c.width, c.height});
        }
    }
    return g.makeImage();
}

}  // namespace

void ESTouchableImageView::setOriginalImage(ImagePtr image) {
    originalImage_ = std::move(image);
    updateLook();
}

void ESTouchableImageView::setSelected(bool selected) {
    // An unchanged flag needs no redraw, which spares rendering the highlighted picture again.
    if (selected == selected_ && originalImage_)
        return;
    selected_ = selected;
    updateLook();
}

void ESTouchableImageView::setActivated(bool activated) {
    activated_ = activated;
    updateLook();
}

void ESTouchableImageView::clear() {
    originalImage_ = nullptr;
    setImage(nullptr);
    setAlpha(0);
    activated_ = selected_ = false;
}

void ESTouchableImageView::updateLook() {
    if (!originalImage_) {
        setImage(nullptr);
        return;
    }
    // Drawn from the original each time, so repeated presses do not dim the picture further. A
    // press alone gets no check mark.
    if (selected_ || activated_)
        setImage(highlighted(*originalImage_, selected_));
    else
        setImage(originalImage_);
}

ESThumbnailViewCell::ESThumbnailViewCell(const Rect& frame) : ReusableCell(kReuseIdentifier) {
    setFrame(frame);
}

std::shared_ptr<ESThumbnailViewCell> ESThumbnailViewCell::cellFromNib(double width, double height) {
    auto cell = View::create<ESThumbnailViewCell>(Rect{0, 0, width, height});
    cell->setBackgroundColor(Color::clear());
    for (auto& place : cell->places_) {
        // The frame is a placeholder until setNumVisibleImages() runs.
        place = View::create<ESTouchableImageView>(Rect{0, 3, 10, 10});
        place->setAlpha(0);
        // Touches must land on the cell, which finds the place itself in viewForTouch().
        place->setUserInteractionEnabled(false);
        cell->addSubview(place);
    }
    return cell;
}

void ESThumbnailViewCell::setNumVisibleImages(int count, int orientation) {
    const ThumbnailMetrics& m = ThumbnailMetrics::shared();
    const double w = m.imageWidth(orientation);
    const double h = m.imageHeight(orientation);
    const double window = m.windowWidth(orientation);
    // Each picture counts 12 points narrower than its frame, 6 on either side, and the rest of the
    // window is split into count + 1 equal gaps. With a window of 320, a width of 142 and 2
    // pictures, the gap is (320 - 260) / 3 = 20 and the frames start at 14 and 164.
    const double gap = (window - (w - 12) * count) / (count + 1);
    for (int i = 0; i < count && i < kMaxPlaces; ++i)
        places_[size_t(i)]->setFrame({gap - 6 + (w - 12 + gap) * i, 3, w, h});
    const int previous = numVisibleItems;
    // Only places that were not visible before fade in. The blocks capture locals by reference, so
    // they rely on animate() running them before it returns.
    if (previous < count)
        animate(kFadeIn,
                [&] {
                    for (int i = previous; i < count && i < kMaxPlaces; ++i)
                        places_[size_t(i)]->setAlpha(1);
                },
                {}, {.curve = AnimationCurve::Linear});
    if (count < kMaxPlaces)
        animate(kFadeOut,
                [&] {
                    for (int i = count; i < kMaxPlaces; ++i)
                        places_[size_t(i)]->setAlpha(0);
                },
                {}, {.curve = AnimationCurve::Linear});
    numVisibleItems = count;
}

void ESThumbnailViewCell::setImage(ImagePtr image, int column, int tag, bool selected,
                                   bool animated, ESThumbnailViewCellDelegate* d) {
    ESTouchableImageView* place = imageViewAtPos(column);
    if (!place)
        return;
    // A null picture only hides the place; nothing else about it is updated.
    if (!image) {
        place->setAlpha(0);
        return;
    }
    if (animated) {
        place->setAlpha(0);
        animate(kFadeIn, [place] { place->setAlpha(1); }, {}, {.curve = AnimationCurve::Linear});
    } else {
        place->setAlpha(1);
    }
    place->setOriginalImage(std::move(image));
    place->setSelected(selected);
    // A new picture starts unpressed, even if the place was being touched.
    place->setActivated(false);
    place->itemIndex = tag;
    // One delegate serves the whole cell, so the last picture set decides it.
    delegate = d;
}

void ESThumbnailViewCell::clearSelectionFlag() {
    for (auto& place : places_)
        place->setSelected(false);
}

ESTouchableImageView* ESThumbnailViewCell::imageViewAtPos(int position) const {
    if (position < 0 || position >= kMaxPlaces)
        return nullptr;
    return places_[size_t(position)].get();
}

ESTouchableImageView* ESThumbnailViewCell::viewForTouch(Point p) const {
    // Frames overlap when the gap is under 12 points; the lower column then wins.
    for (int i = 0; i < numVisibleItems && i < kMaxPlaces; ++i)
        if (places_[size_t(i)]->frame().contains(p))
            return places_[size_t(i)].get();
    return nullptr;
}

void ESThumbnailViewCell::prepareForReuse() {
    // Posted before the places are emptied, while the cell still holds its old content.
    NotificationCenter::defaultCenter().post(kThumbnailViewCellPrepareForReuseNotification, this);
    for (auto& place : places_)
        place->clear();
}

// Only single-touch gestures count: a second finger turns the press into nothing.
void ESThumbnailViewCell::touchesBegan(const TouchSet& touches, const Event& event) {
    if (event.allTouches.size() != 1 || touches.size() != 1) {
        // The first finger may rest in another row.
        for (const auto& touch : event.allTouches) {
            // The view is held weakly and may be gone, in which case the walk up to the enclosing
            // cell does not start.
            auto touched = touch->view.lock();
            for (View* v = touched.get(); v; v = v->superview()) {
                if (auto* cell = dynamic_cast<ESThumbnailViewCell*>(v)) {
                    cell->cancelRememberedPlaces();
                    break;
                }
            }
        }
        ReusableCell::touchesBegan(touches, event);
        return;
    }
    if (auto* place = viewForTouch(touches.front()->locationIn(this))) {
        if (delegate)
            delegate->imageTouchesBegan(*place);
        // These are the places being pressed, not the ones marked for deletion.
        _selectedImages.push_back(place);
    }
}

void ESThumbnailViewCell::touchesEnded(const TouchSet& touches, const Event& event) {
    if (event.allTouches.size() != 1 || touches.size() != 1) {
        cancelRememberedPlaces();
        ReusableCell::touchesEnded(touches, event);
        return;
    }
    ESTouchableImageView* under = viewForTouch(touches.front()->locationIn(this));
    // The list is emptied before the delegate is called, so a call back into the cell does not
    // report the same place twice. The clear() is needed because a moved-from container has no
    // guaranteed content.
    auto remembered = std::move(_selectedImages);
    _selectedImages.clear();
    for (auto* place : remembered) {
        if (!delegate)
            continue;
        // Lifting the finger over another place, or over none, counts as cancelled.
        if (place == under)
            delegate->imageTouchesEnded(*place);
        else
            delegate->imageTouchesCancelled(*place);
    }
}

void ESThumbnailViewCell::touchesCancelled(const TouchSet&, const Event&) {
    cancelRememberedPlaces();
}

void ESThumbnailViewCell::cancelRememberedPlaces() {
    auto remembered = std::move(_selectedImages);
    _selectedImages.clear();
    for (auto* place : remembered)
        if (delegate)
            delegate->imageTouchesCancelled(*place);
}

}  // namespace nembrix
