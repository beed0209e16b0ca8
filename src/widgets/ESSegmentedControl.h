#pragma once

#include "platform/SegmentedControl.h"

namespace nembrix {

// A segmented control that also reports a touch as soon as it begins, so its owner hears about a
// tap on the segment that is already selected: began sends touch-up-inside, ended sends
// touch-up-outside, cancelled sends touch-cancel, each after the usual handling.
class ESSegmentedControl : public SegmentedControl {
  public:
    using SegmentedControl::SegmentedControl;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
};

}  // namespace nembrix
