#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "editor/ESEffectsCell.h"
#include "effects/EffectCatalogue.h"
#include "imageio/Picture.h"
#include "platform/Cache.h"
#include "platform/CellContainerView.h"
#include "platform/ImageView.h"
#include "platform/Slider.h"

namespace nembrix {

class WorkQueue;

// Told when the user picks an effect or moves its strength (on the main thread).
class ESEffectsViewDelegate {
  public:
    virtual ~ESEffectsViewDelegate() = default;
    virtual void onEffectSelected(EffectType code, float value) = 0;
};

// The effects picker the editor slides in at the bottom in effects mode. It shows one preview per
// offered effect, computed on a small copy of the set's unfiltered final picture on a serial
// queue of its own, marks the current effect, shows a value slider for effects with a range, and
// tells its delegate about every pick and every slider move. It never changes the image set.
class ESEffectsView : public View {
  public:
    // At most this many previews are kept.
    static constexpr size_t kCacheLimit = 36;

    // A picker with its strip, slider and background; the toolbar backgrounds are set too.
    static std::shared_ptr<ESEffectsView> effectsView();
    ESEffectsView();

    ESEffectsViewDelegate* effectsViewDelegate = nullptr;

    void setProcessedImage(std::optional<Picture> picture);
    const std::optional<Picture>& processedImage() const { return _processedImage; }
    // The source scaled to just cover a cell in pixels; made once per source.
    const std::optional<Picture>& processedImageScaled();
    void setHorizontal(bool horizontal);
    bool horizontal() const { return _horizontal; }
    void updateLayout();
    void flushCache();
    void setFilterType(EffectType code, float value);
    EffectType getFilterType() const { return _filterType; }
    float getFilterValue() const { return _filterValue; }
    void reloadData() { collectionView_->reloadData(); }

    // The user's actions (also what the strip's and the slider's events call).
    void selectItem(int position);
    void sliderMoved();

    const std::shared_ptr<Slider>& effectSlider() const { return effectSlider_; }
    const std::shared_ptr<CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<ImageView>& backgroundView() const { return backgroundView_; }
    bool sliderVisible() const { return _sliderVisible; }
    // A finished preview, if the cache holds one for the code.
    ImagePtr cachedPreview(EffectType code);
    size_t cachedPreviewCount() const { return _imageCache.count(); }
    // Preview jobs queued and not yet back on the main thread.
    int pendingPreviews() const { return pendingPreviews_; }

    void layoutSubviews() override;
    // Where the picker sits in its parent: docked to the bottom, as high as the strip and (when
    // shown) the slider need.
    Rect dockedFrame() const;

    // The picker's own serial queue for previews.
    static WorkQueue& previewQueue();
    // Waits until the previews queued so far have run. Previews of pickers that are gone are
    // skipped, so after the screens are dropped this leaves no work running (before the process
    // ends, whose teardown would pull the effects' tables from under a running preview).
    static void finishPreviews();

  private:
    CellPtr cellForItem(int position);
    void showSliderIfNecessary(bool reset);
    int positionOf(EffectType code) const;

    EffectType _filterType = 0;
    float _filterValue = 0;
    std::vector<EffectType> _effects;
    bool _horizontal = false;
    bool _sliderVisible = false;
    std::optional<Picture> _processedImage;
    std::optional<Picture> _processedImageScaled;
    Cache<EffectType, ImagePtr> _imageCache{kCacheLimit};
    double _cellWidth = 86, _cellHeight = 86;
    int pendingPreviews_ = 0;
    std::shared_ptr<Slider> effectSlider_;
    std::shared_ptr<CollectionView> collectionView_;
    std::shared_ptr<ImageView> backgroundView_;
};

}  // namespace nembrix
