/*
 * Passes touches to the base class first and then sends a control event, so an action that reads
 * the control finds the base's handling of that touch already done.
 */
#include "widgets/ESSegmentedControl.h"

namespace nembrix {

void ESSegmentedControl::touchesBegan(const TouchSet& touches, const Event& event) {
    SegmentedControl::touchesBegan(touches, event);
    sendActionsForControlEvents(ControlEventTouchUpInside);
}

void ESSegmentedControl::touchesEnded(const TouchSet& touches, const Event& event) {
    SegmentedControl::touchesEnded(touches, event);
    sendActionsForControlEvents(ControlEventTouchUpOutside);
}

void ESSegmentedControl::touchesCancelled(const TouchSet& touches, const Event& event) {
    SegmentedControl::touchesCancelled(touches, event);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace nembrix
