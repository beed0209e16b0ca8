/*
 * Turns one number from 0 to 1 into the look of a two-position switch, and touches into that
 * number. Drags, taps, new pictures and track moves end in activateItemInternal, which tells the
 * handler, stores the value, then places and fades the knobs and labels. Its geometry comes from
 * the track's frame and the picture sizes, so placeTrack must run before relayout. beginTracking
 * records the start of a touch, continueTracking follows its moves, and endTracking settles on 0
 * or 1.
 */
#include "widgets/ESButtonSlider.h"

#include <algorithm>
#include <cmath>

namespace nembrix {

namespace {
std::shared_ptr<Label> switchLabel() {
    auto label = View::create<Label>();
    label->setFont(Font::boldSystemFont(14));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::white());
    label->setUserInteractionEnabled(false);
    return label;
}
std::shared_ptr<ImageView> part() {
    auto view = View::create<ImageView>();
    view->setUserInteractionEnabled(false);
    return view;
}
}  // namespace

ESButtonSlider::ESButtonSlider(const Rect& frame) : Control(frame) {
    track_ = part();
    leftLabel_ = switchLabel();
    rightLabel_ = switchLabel();
    // Added before the left and right knobs so that it lies beneath them; it stays opaque and
    // backs them while they cross-fade.
    middleKnob_ = part();
    leftKnob_ = part();
    rightKnob_ = part();
    for (auto v : std::initializer_list<ViewPtr>{track_, leftLabel_, rightLabel_, middleKnob_,
                                                 leftKnob_, rightKnob_})
        addSubview(v);
}

void ESButtonSlider::placeTrack() {
    Size s = track_->image() ? track_->image()->size() : Size{};
    Rect b = bounds();
    track_->setFrame({b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
}

void ESButtonSlider::layoutSubviews() {
    // The control's size may have changed; the knob follows the track.
    Rect before = track_->frame();
    // Comparing with the old frame keeps a layout pass that leaves the track in place from calling
    // the handler, which relayout would do.
    placeTrack();
    if (track_->frame() != before)
        relayout();
}

void ESButtonSlider::activateItemInternal(float x) {
    float v = std::clamp(x, 0.0f, 1.0f);
    // The handler runs before the value is stored, so inside it value() still gives the previous
    // one.
    if (_handler)
        _handler(*this, v);
    _activatedItemId = v;

    double ox = imageOffset_.width, oy = imageOffset_.height;
    Rect T = track_->frame();
    double kw = rightKnob_->image() ? rightKnob_->image()->size().width : 0;
    Size knob = leftKnob_->image() ? leftKnob_->image()->size() : Size{};
    // The knob's left edge at both ends, relative to the track: with a track 100 wide, an offset
    // of 4 and a knob 40 wide, start is 4, end is 56, and v = 0.5 puts the knob at 30.
    double end = std::trunc(T.width() - ox - kw);
    double start = std::trunc(ox);
    double knobX = T.x() + start + v * (end - start);
    double knobY = T.y() + oy;
    for (auto& k : {middleKnob_, leftKnob_, rightKnob_})
        k->setFrame({knobX, knobY, knob.width, knob.height});
    leftLabel_->setFrame({T.x() + start, T.y() + oy, knob.width, knob.height});
    rightLabel_->setFrame({T.x() + end, T.y() + oy, knob.width, knob.height});

    leftKnob_->setAlpha(1 - v);
    rightKnob_->setAlpha(v);
    middleKnob_->setAlpha(1);
    // At 0 the knob sits over the left label, so the right one shows; at 1 it is the reverse.
    leftLabel_->setAlpha(v);
    rightLabel_->setAlpha(1 - v);
}

void ESButtonSlider::activateItem(int item, bool animated) {
    if (!animated)
        return activateItemInternal(float(item));
    AnimationOptions options;
    options.allowUserInteraction = true;
    animate(
        0.2, [this, item] { activateItemInternal(float(item)); }, {}, options);
}

void ESButtonSlider::setBackgroundImage(ImagePtr image) {
    track_->setImage(std::move(image));
    placeTrack();
    relayout();
}
void ESButtonSlider::setLeftImage(ImagePtr image) {
    leftKnob_->setImage(std::move(image));
    relayout();
}
void ESButtonSlider::setMiddleImage(ImagePtr image) {
    middleKnob_->setImage(std::move(image));
    relayout();
}
void ESButtonSlider::setRightImage(ImagePtr image) {
    rightKnob_->setImage(std::move(image));
    relayout();
}
void ESButtonSlider::setImageOffset(Size offset) {
    imageOffset_ = offset;
    relayout();
}
void ESButtonSlider::setLeftText(const std::string& text) {
    leftLabel_->setText(text);
}
void ESButtonSlider::setRightText(const std::string& text) {
    rightLabel_->setText(text);
}
void ESButtonSlider::setLabelColor(const Color& color) {
    leftLabel_->setTextColor(color);
    rightLabel_->setTextColor(color);
}

bool ESButtonSlider::beginTracking(const Touch& touch, const Event&) {
    _touchPoint = touch.locationIn(this);
    _activatedItemIdInitial = _activatedItemId;
    _continueTracking = false;
    return true;
}

bool ESButtonSlider::continueTracking(const Touch& touch, const Event&) {
    _continueTracking = true;
    Point p = touch.locationIn(this);
    double kw = rightKnob_->image() ? rightKnob_->image()->size().width : 0;
    double travel = track_->frame().width() - kw;
    if (travel <= 0)
        return true;
    // Measured from the value at touch-down, not from the last move: with a travel of 60, a move
    // of 30 from value 0 gives 0.5.
    activateItemInternal(float(_activatedItemIdInitial + (p.x - _touchPoint.x) / travel));
    return true;
}

void ESButtonSlider::endTracking(const Touch*, const Event&) {
    // After a drag the nearer end wins, 0.5 going to 1. A touch without a move flips the switch,
    // so a tap at 0 goes to 1.
    if (_continueTracking)
        activateItem(_activatedItemId < 0.5f ? 0 : 1, true);
    else
        activateItem(_activatedItemId > 0.5f ? 0 : 1, true);
    _continueTracking = false;
}

}  // namespace nembrix
