/*
 * Keeps the knob's place as a fraction and derives the chosen item from it when asked. itemIdToPos
 * and posToItemId convert between the two using the current label count, so labels should be set
 * before an item is activated. The start, stop and frame calculations depend on the track's width
 * and the knob's picture as well.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace nembrix {

// A slider whose knob snaps to a row of labelled stops; the label of the chosen stop is bold.
class ESLabeledSlider : public Control {
  public:
    using Handler = std::function<void(ESLabeledSlider&, int)>;

    explicit ESLabeledSlider(const Rect& frame = {});

    void setLabels(const std::vector<std::string>& labels);
    const std::vector<std::string>& labels() const { return labels_; }
    void setBackgroundImage(ImagePtr image);
    void setSliderImage(ImagePtr image);
    void setLabelColor(const Color& color);
    // Replaces the previous handler; it receives the rounded item, not the fraction.
    void registerItemChangedHandler(Handler handler) { _handler = std::move(handler); }
    void activateItem(int item, bool animated);
    void setEnabled(bool enabled) override;

    float position() const { return _activatedItemId; }
    int selectedItem() const { return posToItemId(_activatedItemId); }
    float itemIdToPos(int item) const;
    int posToItemId(float position) const;
    void activateItemInternal(float position);
    double getStartX() const;
    // The knob's left edge at the last stop, relative to the track, as getStartX is for the first.
    double getStopX() const;
    Rect calculateSliderFrameForIndex(float position) const;

    const std::vector<std::shared_ptr<Label>>& labelViews() const { return _labelViews; }
    const std::shared_ptr<ImageView>& knobView() const { return knob_; }
    const std::shared_ptr<ImageView>& trackView() const { return track_; }

    void layoutSubviews() override;
    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event& event) override;

  private:
    double stopWidth() const;
    void placeLabels();
    float positionForDrag(Point p) const;

    // A fraction from 0 to 1, not an index; between stops during a drag.
    float _activatedItemId = 0;
    // The fraction at touch-down, the base for positionForDrag.
    float _lastItemId = 0;
    Point _touchPoint;
    bool _continueTracking = false;
    Handler _handler;
    std::vector<std::string> labels_;
    // One view for each entry of labels_, in the same order, so an index fits both.
    std::vector<std::shared_ptr<Label>> _labelViews;
    // Kept so that labels created later by setLabels get the same colour.
    Color labelColor_ = Color::white();
    std::shared_ptr<ImageView> track_, knob_;
};

}  // namespace nembrix
