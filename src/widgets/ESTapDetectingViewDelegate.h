#pragma once

#include "platform/View.h"

namespace nembrix {

// What a tap-detecting view reports to its `tapDelegate`. Every operation is optional: the
// defaults do nothing.
class ESTapDetectingViewDelegate {
  public:
    virtual ~ESTapDetectingViewDelegate() = default;
    virtual void singleTapDetected(View&, const Touch&) {}
    virtual void doubleTapDetected(View&, const Touch&) {}
    virtual void tripleTapDetected(View&, const Touch&) {}
    // The picture view also passes its touches on as they come.
    virtual void tapViewTouchesBegan(View&, const TouchSet&, const Event&) {}
    virtual void tapViewTouchesMoved(View&, const TouchSet&, const Event&) {}
    virtual void tapViewTouchesEnded(View&, const TouchSet&, const Event&) {}
};

// Reports the tap count of an ending touch: 1, 2 or 3; higher counts report nothing.
void reportTap(ESTapDetectingViewDelegate* delegate, View& view, const Touch& touch);

}  // namespace nembrix
