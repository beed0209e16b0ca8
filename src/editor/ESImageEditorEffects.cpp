// The editor's effects mode: the picker slides in, picks are previewed on the canvas, "Select"
// commits the effect to the set's holder, "Cancel" previews the committed one again.
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESImageEditor.h"
#include "effects/ESEffectsQueue.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"

namespace nembrix {

namespace {
constexpr double kPickerHeight = 100;
constexpr double kSlideDuration = 0.3;
}  // namespace

void ESImageEditor::onEffects() {
    if (!_effectsView)
        return;
    _effectsView->setProcessedImage(
        Picture(_imageSet.getFinalImage(), _imageSet.capturedOrientation()));
    _effectsView->setHorizontal(true);
    _effectsView->flushCache();
    const auto& holder = _imageSet.effectsQueue();
    _effectsView->setFilterType(holder ? holder->getFilterType() : 0,
                                holder ? holder->getFilterValue() : 0);
    _effectsView->reloadData();
    activateEffectsMode(true);
}

void ESImageEditor::activateEffectsMode(bool active) {
    if (active == _effectsMode || !_effectsView)
        return;
    hideBubble();
    _effectsMode = active;
    const int orientation = Application::shared().statusBarOrientation();
    const Rect parent =
        _effectsView->superview() ? _effectsView->superview()->bounds() : view()->bounds();
    const Rect below{0, parent.height(), parent.width(), kPickerHeight};
    if (active) {
        updateButtons(orientation);
        updateTitle();
        _effectsView->setFrame(below);
        _effectsView->updateLayout();
        animate(kSlideDuration, [&] {
            _effectsView->setFrame(_effectsView->dockedFrame());
            _effectsView->setAlpha(1);
            fitCanvas();
        });
    } else {
        updateButtons(orientation);
        animate(kSlideDuration, [&] {
            _effectsView->setFrame(
                {0, parent.height(), parent.width(), _effectsView->frame().height()});
            _effectsView->setAlpha(0);
            fitCanvas();
        });
        updateTitle();
    }
}

// Every layout pass (a turn, a resized window) puts the picker back where the mode wants it:
// docked to the bottom in effects mode, just below the bottom edge otherwise. A slide under way
// already has that frame as its end and is left alone.
void ESImageEditor::placeEffectsView() {
    if (!_effectsView || !_effectsView->superview())
        return;
    const Rect parent = _effectsView->superview()->bounds();
    const Rect target =
        _effectsMode ? _effectsView->dockedFrame()
                     : Rect{0, parent.height(), parent.width(), _effectsView->frame().height()};
    if (_effectsView->frame() != target)
        _effectsView->setFrame(target);
    fitCanvas();
}

void ESImageEditor::onEffectSelected(EffectType code, float value) {
    if (!_effectsView || !_effectsView->processedImage())
        return;
    activity_->setHidden(false);
    activity_->startAnimating();
    const Picture source = *_effectsView->processedImage();
    auto preview = std::make_shared<Picture>();
    runJob(
        [source, code, value, preview] {
            ESEffectsQueue holder;
            holder.setFilterByType(code);
            holder.setFilterValue(value);
            *preview = holder.processImage(source);
        },
        [this, preview] {
            activity_->stopAnimating();
            activity_->setHidden(true);
            if (imageView_)
                imageView_->setImage(*preview);
            // The strength slider may have come up with the effect.
            fitCanvas();
        });
}

void ESImageEditor::onEffectsEnded() {
    if (!_effectsMode || !_effectsView)
        return;
    if (!_imageSet.effectsQueue())
        _imageSet.setEffectsQueue(std::make_shared<ESEffectsQueue>());
    ESEffectsQueue& holder = *_imageSet.effectsQueue();
    const EffectType code = _effectsView->getFilterType();
    const float value = _effectsView->getFilterValue();
    if (code != holder.getFilterType() || value != holder.getFilterValue()) {
        _effectPerformed = true;
        holder.setFilterByType(code);
        holder.setFilterValue(value);
    }
    activateEffectsMode(false);
}

void ESImageEditor::onEffectsCancelled() {
    if (!_effectsMode)
        return;
    const auto& holder = _imageSet.effectsQueue();
    onEffectSelected(holder ? holder->getFilterType() : 0, holder ? holder->getFilterValue() : 0);
    activateEffectsMode(false);
}

}  // namespace nembrix
