/*
 * Turns the touches a view receives into control events for the registered callables. The touch
 * handlers update the tracking and highlight flags and call the tracking hooks first and send
 * their events last, so actions see the new state. state() combines the flags into bits, and the
 * setters ask for layout and drawing so that looks can follow.
 */
#include "platform/Control.h"

#include <algorithm>

namespace nembrix {

void Control::addTarget(const void* owner, unsigned events, ControlAction action) {
    targets_.push_back({owner, events, std::move(action)});
}

void Control::removeTarget(const void* owner) {
    std::erase_if(targets_, [&](const Target& t) { return t.owner == owner; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto targets = targets_;  // an action may change the list
    // An action may release the last outside owner of this control; this keeps it alive until the
    // loop ends. The control must already be owned by a shared_ptr.
    auto keep = shared_from_this();
    // Sends one bit at a time, lowest first: 4 | 16 runs the actions for DragInside, then those
    // for DragEnter. The test of `bit` ends the loop when the shift runs out of bits.
    for (unsigned bit = 1; bit && bit <= events; bit <<= 1) {
        if (!(events & bit))
            continue;
        for (auto& t : targets)
            if (t.events & bit)
                t.action(*this, bit);
    }
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsLayout();
    setNeedsDisplay();
}
void Control::setSelected(bool selected) {
    selected_ = selected;
    setNeedsLayout();
    setNeedsDisplay();
}
void Control::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsLayout();
    setNeedsDisplay();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_)
        s |= ControlStateHighlighted;
    if (!enabled_)
        s |= ControlStateDisabled;
    if (selected_)
        s |= ControlStateSelected;
    return s;
}

bool Control::beginTracking(const Touch&, const Event&) {
    return true;
}
bool Control::continueTracking(const Touch&, const Event&) {
    return true;
}
void Control::endTracking(const Touch*, const Event&) {}
void Control::cancelTracking(const Event&) {}

View* Control::hitTest(Point p, const Event* event) {
    // Neither a disabled control nor its subviews can be hit.
    if (!enabled_)
        return nullptr;
    return View::hitTest(p, event);
}

bool Control::isInsideWithSlop(Point p) const {
    // Negative insets enlarge the rectangle: bounds from 0 to 100 accept a finger from -70 to 170.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    const Touch& touch = *touches.front();
    touchInside_ = true;
    // A false result only silences the later tracking hooks; highlighting and events go on.
    tracking_ = beginTracking(touch, event);
    setHighlighted(true);
    sendActionsForControlEvents(touch.tapCount > 1 ? ControlEventTouchDownRepeat
                                                   : ControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    const Touch& touch = *touches.front();
    bool wasInside = touchInside_;
    touchInside_ = isInsideWithSlop(touch.locationIn(this));
    setHighlighted(touchInside_);
    if (tracking_)
        tracking_ = continueTracking(touch, event);
    // Enter and exit are added to the plain drag event, so leaving sends DragOutside and then
    // DragExit.
    unsigned events = touchInside_ ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (wasInside && !touchInside_)
        events |= ControlEventTouchDragExit;
    if (!wasInside && touchInside_)
        events |= ControlEventTouchDragEnter;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    const Touch& touch = *touches.front();
    // Measured again here, since the finger may lift at a place no move reported.
    touchInside_ = isInsideWithSlop(touch.locationIn(this));
    if (tracking_)
        endTracking(&touch, event);
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside
                                             : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const Event& event) {
    if (tracking_)
        cancelTracking(event);
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace nembrix
