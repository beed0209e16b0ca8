/*
 * Maps a fraction from 0 to 1 to a knob position over equally wide stops, one for each label. The
 * track's frame is the base: stopWidth divides it by the label count, and the label frames, knob
 * ends and drag distance follow from that. Changes of position go through activateItemInternal,
 * which calls the handler, stores the fraction, moves the knob and resets the fonts. During a drag
 * the knob moves freely; endTracking then rounds to a stop and animates there.
 */
#include "widgets/ESLabeledSlider.h"

#include <algorithm>
#include <cmath>

namespace nembrix {

ESLabeledSlider::ESLabeledSlider(const Rect& frame) : Control(frame) {
    track_ = View::create<ImageView>();
    knob_ = View::create<ImageView>();
    track_->setUserInteractionEnabled(false);
    knob_->setUserInteractionEnabled(false);
    addSubview(track_);
    addSubview(knob_);
}

double ESLabeledSlider::stopWidth() const {
    return labels_.empty() ? 0 : track_->frame().width() / double(labels_.size());
}

void ESLabeledSlider::setBackgroundImage(ImagePtr image) {
    track_->setImage(image);
    Size s = image ? image->size() : Size{};
    track_->setFrame({bounds().midX() - s.width / 2, 0, s.width, s.height});
    track_->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    // Labels and knob are placed from the track's frame, so that frame has to be set first.
    placeLabels();
    activateItemInternal(_activatedItemId);
}

void ESLabeledSlider::setSliderImage(ImagePtr image) {
    knob_->setImage(std::move(image));
    activateItemInternal(_activatedItemId);
}

void ESLabeledSlider::setLabelColor(const Color& color) {
    labelColor_ = color;
    for (auto& l : _labelViews)
        l->setTextColor(color);
}

void ESLabeledSlider::setLabels(const std::vector<std::string>& labels) {
    // An equal list stops here, so the label views stay and the handler is not called.
    if (labels == labels_)
        return;
    for (auto& l : _labelViews)
        l->removeFromSuperview();
    _labelViews.clear();
    labels_ = labels;
    for (size_t i = 0; i < labels_.size(); ++i) {
        auto label = View::create<Label>();
        label->setBackgroundColor(Color::clear());
        label->setTextColor(labelColor_);
        label->setFont(Font::boldSystemFont(14));
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setText(labels_[i]);
        label->setUserInteractionEnabled(false);
        addSubview(label);
        _labelViews.push_back(label);
    }
    placeLabels();
    // The fraction is kept, not the item, so a new count can choose another stop: 0.5 is item 1 of
    // 3 but item 2 of 5.
    activateItemInternal(_activatedItemId);
}

void ESLabeledSlider::placeLabels() {
    const Rect T = track_->frame();
    const double L = stopWidth();
    const double h = track_->image() ? track_->image()->size().height : T.height();
    for (size_t i = 0; i < _labelViews.size(); ++i)
        _labelViews[i]->setFrame({T.x() + double(i) * L, T.y(), L, h});
}

void ESLabeledSlider::layoutSubviews() {
    // The track keeps its picture's width when the slider widens; the stops and the knob follow
    // the track, not the slider.
    placeLabels();
    // Set directly, because activateItemInternal would call the handler on a layout pass.
    knob_->setFrame(calculateSliderFrameForIndex(_activatedItemId));
}

float ESLabeledSlider::itemIdToPos(int item) const {
    int n = int(labels_.size());
    // With two stops item / (n - 1) is the item itself; with one it would divide by zero.
    if (n < 3)
        return float(item);
    return float(item) / float(n - 1);
}

int ESLabeledSlider::posToItemId(float position) const {
    int n = int(labels_.size());
    // Rounds to the nearest stop, halves upward: with 4 labels, 0.5 scales to 1.5 and gives item
    // 2.
    double scaled = double(position) * (n - 1);
    double whole = std::floor(scaled);
    return int(whole) + (scaled - whole >= 0.5 ? 1 : 0);
}

// Both ends come from the track's own width, so the knob sits over the middle of the chosen stop
// however the slider itself was sized.
double ESLabeledSlider::getStartX() const {
    const double knobWidth = knob_->image() ? knob_->image()->size().width : 0;
    return (stopWidth() - knobWidth) / 2;
}

double ESLabeledSlider::getStopX() const {
    const double knobWidth = knob_->image() ? knob_->image()->size().width : 0;
    return track_->frame().width() - (stopWidth() + knobWidth) / 2;
}

Rect ESLabeledSlider::calculateSliderFrameForIndex(float p) const {
    Rect T = track_->frame();
    // With a track 300 wide, 3 labels and a knob 40 wide, start is 30 and stop is 230. Then p =
    // 0.5 puts the knob's left edge at 130 and its middle at 150, the middle of the second stop.
    double start = std::trunc(getStartX()), stop = std::trunc(getStopX());
    Size knob = knob_->image() ? knob_->image()->size() : Size{};
    return {T.x() + start + p * (stop - start), T.y(), knob.width, knob.height};
}

void ESLabeledSlider::activateItemInternal(float x) {
    float p = std::clamp(x, 0.0f, 1.0f);
    int item = posToItemId(p);
    // Runs before the new position is stored, and also when the item is unchanged, so a drag can
    // report the same item many times.
    if (_handler)
        _handler(*this, item);
    _activatedItemId = p;
    knob_->setFrame(calculateSliderFrameForIndex(p));
    for (size_t i = 0; i < _labelViews.size(); ++i)
        _labelViews[i]->setFont(int(i) == item ? Font::boldSystemFont(14) : Font::systemFont(10));
}

void ESLabeledSlider::activateItem(int item, bool animated) {
    float p = itemIdToPos(item);
    if (!animated)
        return activateItemInternal(p);
    AnimationOptions options;
    options.allowUserInteraction = true;
    animate(
        0.2, [this, p] { activateItemInternal(p); }, {}, options);
}

void ESLabeledSlider::setEnabled(bool enabled) {
    double a = enabled ? 1 : 0.2;
    knob_->setAlpha(a);
    for (auto& l : _labelViews)
        l->setAlpha(a);
    Control::setEnabled(enabled);
}

float ESLabeledSlider::positionForDrag(Point p) const {
    // The distance between the middles of the first and last stops: 200 for a track of 300 with 3
    // labels, so a drag of 100 adds 0.5. With one label it is 0 and the position stays put.
    double travel = track_->frame().width() - stopWidth();
    if (travel <= 0)
        return _lastItemId;
    return float(_lastItemId + (p.x - _touchPoint.x) / travel);
}

bool ESLabeledSlider::beginTracking(const Touch& touch, const Event&) {
    _touchPoint = touch.locationIn(this);
    _lastItemId = _activatedItemId;
    _continueTracking = false;
    return true;
}

bool ESLabeledSlider::continueTracking(const Touch& touch, const Event&) {
    _continueTracking = true;
    activateItemInternal(positionForDrag(touch.locationIn(this)));
    return true;
}

void ESLabeledSlider::endTracking(const Touch* touch, const Event&) {
    // Without a touch the start point stands in, so a drag returns to the position it began from.
    Point p = touch ? touch->locationIn(this) : _touchPoint;
    float position;
    if (_continueTracking) {
        position = positionForDrag(p);
    } else {
        Rect T = track_->frame();
        double L = stopWidth();
        double travel = T.width() - L;
        // A tap maps the first stop's middle to 0 and the last one's to 1: with the same track,
        // 110 from its left edge gives 0.3, which rounds to item 1.
        position = travel > 0 ? float((p.x - T.x() - L / 2) / travel) : 0.0f;
    }
    // posToItemId does not clamp, so a drag past the end would otherwise yield an item beyond the
    // last label.
    activateItem(posToItemId(std::clamp(position, 0.0f, 1.0f)), true);
    _continueTracking = false;
}

}  // namespace nembrix
