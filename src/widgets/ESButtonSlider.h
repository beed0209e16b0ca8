/*
 * Holds the switch's state as a single float, next to the subviews that show it. Callers set
 * pictures and texts, register a handler and read value() back, while the tracking overrides feed
 * the same float from touches. The picture and offset setters redraw through relayout, so they
 * also call the handler, with the value unchanged.
 */
#pragma once

#include <functional>
#include <string>

#include "platform/Control.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace nembrix {

// A two-position switch drawn from pictures: the knob slides along the track, cross-fading from
// the "off" look to the "on" look, while the two labels trade places.
class ESButtonSlider : public Control {
  public:
    using Handler = std::function<void(ESButtonSlider&, float)>;

    explicit ESButtonSlider(const Rect& frame = {});

    float value() const { return _activatedItemId; }
    void registerItemChangedHandler(Handler handler) { _handler = std::move(handler); }
    // The item becomes the value directly and is then clamped, so 5 acts as 1.
    void activateItem(int item, bool animated);
    // Takes a fraction rather than an item, which lets the knob rest between the ends during a
    // drag.
    void activateItemInternal(float value);

    void setBackgroundImage(ImagePtr image);
    void setLeftImage(ImagePtr image);
    void setMiddleImage(ImagePtr image);
    void setRightImage(ImagePtr image);
    void setImageOffset(Size offset);
    void setLeftText(const std::string& text);
    void setRightText(const std::string& text);
    void setLabelColor(const Color& color);
    const ImagePtr& backgroundImage() const { return track_->image(); }
    const ImagePtr& leftImage() const { return leftKnob_->image(); }
    const ImagePtr& rightImage() const { return rightKnob_->image(); }
    Size imageOffset() const { return imageOffset_; }

    const std::shared_ptr<ImageView>& trackView() const { return track_; }
    const std::shared_ptr<ImageView>& leftKnobView() const { return leftKnob_; }
    const std::shared_ptr<ImageView>& rightKnobView() const { return rightKnob_; }
    const std::shared_ptr<ImageView>& middleKnobView() const { return middleKnob_; }
    const std::shared_ptr<Label>& leftLabel() const { return leftLabel_; }
    const std::shared_ptr<Label>& rightLabel() const { return rightLabel_; }

    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event& event) override;
    void layoutSubviews() override;

  private:
    // Applies the current value again to redo frames and alphas; the handler is called too.
    void relayout() { activateItemInternal(_activatedItemId); }
    void placeTrack();

    float _activatedItemId = 0;
    // Value at touch-down, to which the drag distance is added.
    float _activatedItemIdInitial = 0;
    Point _touchPoint;
    // Tells a drag from a tap: set by a move, cleared when tracking begins and ends.
    bool _continueTracking = false;
    Handler _handler;
    // The width insets both ends of the knob's path; the height moves knobs and labels down from
    // the track's top.
    Size imageOffset_;
    std::shared_ptr<ImageView> track_, middleKnob_, leftKnob_, rightKnob_;
    std::shared_ptr<Label> leftLabel_, rightLabel_;
};

}  // namespace nembrix
