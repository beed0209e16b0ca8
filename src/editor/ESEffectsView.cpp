/*
 * Fills a strip with effect previews and turns picks and slider moves into delegate calls. A cell
 * without a cached preview shows the dimmed source while a job on the serial queue computes one;
 * the result returns through the main run loop, where the cache, the cells and the pending count
 * are touched. A user's pick goes through selectItem(), which resets the slider to the effect's
 * default and tells the delegate, while setFilterType() takes over a given state silently. Cell
 * size follows the picker's height, so updateLayout() belongs after a change of that height.
 */
#include "editor/ESEffectsView.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "common/WorkQueue.h"
#include "effects/ESEffectsQueue.h"
#include "platform/Appearance.h"
#include "platform/BitmapContext.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {
constexpr double kSliderHeight = 30;
constexpr double kSliderGap = 4;
// Strip height minus the cell side: the top and bottom insets.
constexpr double kStripExtra = 8 + 6;
constexpr double kPlaceholderAlpha = 0.2;

// The slider's track: the dark track picture at an eighth of its height, ends kept.
ImagePtr thinTrack() {
    ImagePtr track = Image::named("selectTimeBack");
    if (!track)
        return nullptr;
    // A track 16 points high becomes 2 points high; the floor of 1 keeps a very thin one visible.
    const Size size{track->size().width, std::max(1.0, track->size().height / 8)};
    BitmapContext g(size, track->scale());
    g.drawImage(*track, {0, 0, size.width, size.height});
    return g.makeImage()->resizableImage({2, 2, 2, 2});
}
}  // namespace

WorkQueue& ESEffectsView::previewQueue() {
    // Never destroyed: at exit it must not run queued previews against the effects' tables,
    // which are gone by then.
    static WorkQueue& queue = *new WorkQueue("effects previews");
    return queue;
}

void ESEffectsView::finishPreviews() {
    // The queue is serial, so this empty job runs only after those queued before it. Their results
    // may still be waiting for the main run loop.
    previewQueue().sync([] {});
}

std::shared_ptr<ESEffectsView> ESEffectsView::effectsView() {
    BarLooks& bars = Appearance::shared().barLooks();
    bars.toolbarBackground[Appearance::metricsIndex(BarMetrics::Default)] = Image::named("topBar");
    bars.toolbarBackground[Appearance::metricsIndex(BarMetrics::LandscapePhone)] =
        Image::named("topBarLand");
    return View::create<ESEffectsView>();
}

ESEffectsView::ESEffectsView() {
    const auto offered = offeredEffects();
    _effects.assign(offered.begin(), offered.end());
    setBackgroundColor(Color::black().withAlpha(0.5));
    setClipsToBounds(false);

    backgroundView_ = View::create<ImageView>();
    if (auto bar = Image::named("topBar"))
        backgroundView_->setImage(bar->resizableImage({10, 0, 10, 0}));
    addSubview(backgroundView_);

    effectSlider_ = View::create<Slider>();
    effectSlider_->setTrackImages(thinTrack(), thinTrack());
    effectSlider_->setThumbImage(Image::named("switchNeutral"));
    effectSlider_->setAlpha(0);
    effectSlider_->addTarget(this, ControlEventValueChanged,
                             [this](Control&, unsigned) { sliderMoved(); });
    addSubview(effectSlider_);

    collectionView_ = View::create<CollectionView>();
    collectionView_->spacing = 4;
    // The first and third insets, 4 and 10, add up to kStripExtra; change them together, or the
    // cells no longer fit the strip's height.
    collectionView_->sectionInset = {4, 4, 10, 4};
    collectionView_->itemSize = {_cellWidth, _cellHeight};
    collectionView_->numberOfItems = [this] { return static_cast<int>(_effects.size()); };
    collectionView_->cellForItem = [this](CellContainerView&, int p) { return cellForItem(p); };
    collectionView_->didSelectItem = [this](CellContainerView&, int p) { selectItem(p); };
    // Writes to the collection view, so it has to come after its creation.
    setHorizontal(false);
    addSubview(collectionView_);
}

void ESEffectsView::setHorizontal(bool horizontal) {
    _horizontal = horizontal;
    collectionView_->scrollDirection = horizontal ? CollectionView::ScrollDirection::Horizontal
                                                  : CollectionView::ScrollDirection::Vertical;
}

void ESEffectsView::setProcessedImage(std::optional<Picture> picture) {
    _processedImage = std::move(picture);
    // The scaled copy and the cached previews were made from the old picture, so both go with it.
    _processedImageScaled.reset();
    flushCache();
}

const std::optional<Picture>& ESEffectsView::processedImageScaled() {
    if (_processedImageScaled || !_processedImage || _processedImage->empty())
        return _processedImageScaled;
    const double scale = Screen::main().scale;
    const double boxWidth = std::ceil(_cellWidth * scale),
                 boxHeight = std::ceil(_cellHeight * scale);
    const cv::Size2d shown = _processedImage->size();
    // The larger factor makes the copy cover the cell on both sides. For a 3000 by 2000 pixel
    // picture and a cell of 86 points at screen scale 2, the box is 172 pixels; the factors are
    // about 0.057 and 0.086, and the copy comes to about 258 by 172.
    const double factor = std::max(boxWidth / (shown.width * _processedImage->scale()),
                                   boxHeight / (shown.height * _processedImage->scale()));
    const cv::Mat& pixels = _processedImage->pixels();
    cv::Mat scaled;
    cv::resize(pixels, scaled,
               {std::max(1, static_cast<int>(std::ceil(pixels.cols * factor))),
                std::max(1, static_cast<int>(std::ceil(pixels.rows * factor)))});
    // The pixels stay in stored orientation, so the orientation is passed on with them.
    _processedImageScaled =
        Picture(scaled, _processedImage->imageOrientation(), scale, _processedImage->hasAlpha());
    return _processedImageScaled;
}

void ESEffectsView::flushCache() {
    _imageCache.removeAllObjects();
}

ImagePtr ESEffectsView::cachedPreview(EffectType code) {
    return _imageCache.objectForKey(code).value_or(nullptr);
}

int ESEffectsView::positionOf(EffectType code) const {
    auto it = std::find(_effects.begin(), _effects.end(), code);
    return it == _effects.end() ? -1 : static_cast<int>(it - _effects.begin());
}

void ESEffectsView::updateLayout() {
    // The strip fills the picker here; the slider, when shown, is added above it afterwards.
    const double side = std::max(1.0, bounds().height() - kStripExtra);
    // A picker 100 points high gives a side of 100 - 14 = 86, the initial cell size, so nothing is
    // reloaded then.
    const bool resized = side != _cellWidth;
    _cellWidth = _cellHeight = side;
    collectionView_->itemSize = {side, side};
    // Called directly so that the strip has its new frame before it reloads and scrolls.
    layoutSubviews();
    if (resized) {
        // This copy was made to cover the old cell size; the next cell that needs it makes a new
        // one.
        _processedImageScaled.reset();
        collectionView_->reloadData();
    }
    const int position = positionOf(_filterType);
    if (position >= 0)
        collectionView_->scrollToItem(position, ScrollPosition::CenteredHorizontally, false);
    collectionView_->setNeedsLayout();
    collectionView_->layoutIfNeeded();
}

void ESEffectsView::layoutSubviews() {
    const Rect b = bounds();
    backgroundView_->setFrame(b);
    // With the slider shown the strip starts 30 + 4 = 34 points down.
    const double stripTop = _sliderVisible ? kSliderHeight + kSliderGap : 0;
    effectSlider_->setFrame({16, kSliderGap, b.width() - 32, kSliderHeight});
    collectionView_->setFrame({0, stripTop, b.width(), std::max(0.0, b.height() - stripTop)});
}

Rect ESEffectsView::dockedFrame() const {
    // The 18 is kSliderGap plus kStripExtra. Cells of 86 points need 100 points without the slider
    // and 134 with it, and 134 - 34 leaves the strip the same 100.
    const double height = _cellHeight + (_sliderVisible ? 18 + kSliderHeight : kStripExtra);
    const Size parent = superview() ? superview()->bounds().size : bounds().size;
    return {0, parent.height - height, parent.width, height};
}

void ESEffectsView::setFilterType(EffectType code, float value) {
    _filterType = code;
    _filterValue = value;
    // Cells out of view need no update, as cellForItem() marks them when they appear.
    for (const auto& [position, cell] : collectionView_->visibleCells())
        std::static_pointer_cast<ESEffectsCell>(cell)->setFilterSelected(_effects[position] ==
                                                                         code);
    showSliderIfNecessary(false);
}

void ESEffectsView::showSliderIfNecessary(bool reset) {
    float min = 0, max = 0, def = 0;
    const bool hasSlider = ESEffectsQueue::getFilterSliderValues(_filterType, min, max, def);
    if (hasSlider) {
        // The range is set before the value, so the value isn't held to the previous effect's
        // range.
        effectSlider_->setMinimumValue(min);
        effectSlider_->setMaximumValue(max);
        effectSlider_->setValue(reset ? def : _filterValue);
    }
    const bool changed = hasSlider != _sliderVisible;
    // dockedFrame() and layoutSubviews() read this flag, so it changes before the animation block
    // uses them.
    _sliderVisible = hasSlider;
    effectSlider_->setUserInteractionEnabled(hasSlider);
    animate(0.3, [&] {
        effectSlider_->setAlpha(hasSlider ? 1 : 0);
        if (changed && superview())
            setFrame(dockedFrame());
        layoutSubviews();
    });
}

CellPtr ESEffectsView::cellForItem(int position) {
    auto cell = std::static_pointer_cast<ESEffectsCell>(
        collectionView_->dequeueReusableCell(ESEffectsCell::kReuseIdentifier));
    if (!cell)
        cell = View::create<ESEffectsCell>();
    const EffectType code = _effects[position];
    cell->label()->setText(ESEffectsQueue::getFilterName(code));
    cell->setFilterSelected(code == _filterType);
    if (ImagePtr preview = cachedPreview(code)) {
        cell->imageView()->setImage(preview);
        cell->imageView()->setAlpha(1);
        return cell;
    }
    const std::optional<Picture>& source = processedImageScaled();
    cell->imageView()->setImage(source ? Image::fromPicture(*source) : nullptr);
    cell->imageView()->setAlpha(kPlaceholderAlpha);
    if (!source)
        return cell;
    // Counted on the main thread here and counted down there when the result arrives.
    ++pendingPreviews_;
    // The job holds the picker weakly and has its own Picture, so it neither keeps a closed picker
    // alive nor reads its members off the main thread.
    std::weak_ptr<View> weakSelf = shared_from_this();
    Picture scaled = *source;
    previewQueue().async([weakSelf, position, code, scaled] {
        // A picker that has gone (a closed editor, the end of the process) needs no preview.
        if (weakSelf.expired())
            return;
        // Each job has its own effects queue object, and effects with a range are previewed at
        // their default strength.
        ESEffectsQueue holder;
        holder.setFilterByType(code);
        float min = 0, max = 0, def = 0;
        if (ESEffectsQueue::getFilterSliderValues(code, min, max, def))
            holder.setFilterValue(def);
        ImagePtr preview = Image::fromPicture(holder.processImage(scaled));
        RunLoop::main().dispatchAsync([weakSelf, position, code, preview] {
            auto self = std::static_pointer_cast<ESEffectsView>(weakSelf.lock());
            if (!self)
                return;
            // Counted down before the cell is looked up, so a dropped preview isn't left as
            // pending.
            --self->pendingPreviews_;
            // A preview for a cell that has scrolled away is dropped.
            auto cell =
                std::static_pointer_cast<ESEffectsCell>(self->collectionView_->cellAt(position));
            if (!cell)
                return;
            // Reached only while the cell is on show; a dropped preview isn't cached and is
            // computed again when its cell returns.
            self->_imageCache.setObject(code, preview);
            cell->imageView()->setImage(preview);
            animate(0.5, [&] { cell->imageView()->setAlpha(1); });
        });
    });
    return cell;
}

void ESEffectsView::selectItem(int position) {
    if (position < 0 || position >= static_cast<int>(_effects.size()))
        return;
    // Looked up before _filterType changes below, as it finds the cell that loses its mark.
    const int previous = positionOf(_filterType);
    if (auto cell = std::static_pointer_cast<ESEffectsCell>(collectionView_->cellAt(previous)))
        cell->setFilterSelected(false);
    if (auto cell = std::static_pointer_cast<ESEffectsCell>(collectionView_->cellAt(position)))
        cell->setFilterSelected(true);
    _filterType = _effects[position];
    // Needs the new _filterType to find the range, and puts the default into the slider, which is
    // why the value is read only afterwards.
    showSliderIfNecessary(true);
    // Effects without a slider get whatever the slider last held; they ignore it.
    _filterValue = effectSlider_->value();
    if (effectsViewDelegate)
        effectsViewDelegate->onEffectSelected(_filterType, _filterValue);
}

void ESEffectsView::sliderMoved() {
    // The effect stays the same; the delegate gets it again with the new value.
    _filterValue = effectSlider_->value();
    if (effectsViewDelegate)
        effectsViewDelegate->onEffectSelected(_filterType, _filterValue);
}

}  // namespace nembrix
