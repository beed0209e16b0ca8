/*
 * Turns the tap count of an ending touch into a delegate call, then passes the touch to View's own
 * handling. Nothing waits for a further tap: a touch ending with count 1 is reported at once, even
 * if a second tap follows. The picture view also forwards touches as they begin, move and end.
 */
#include "widgets/ESTapDetectingView.h"

namespace nembrix {

// Does nothing without a delegate, so callers need not check.
void reportTap(ESTapDetectingViewDelegate* delegate, View& view, const Touch& touch) {
    if (!delegate)
        return;
    switch (touch.tapCount) {
        case 1:
            delegate->singleTapDetected(view, touch);
            break;
        case 2:
            delegate->doubleTapDetected(view, touch);
            break;
        case 3:
            delegate->tripleTapDetected(view, touch);
            break;
        default:
            break;
    }
}

void ESTapDetectingView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Keep the view alive: the delegate may take it out of its parent.
    auto self = shared_from_this();
    // Reads the first touch, so the set must not be empty; further touches in it are not counted
    // as taps.
    reportTap(tapDelegate, *this, *touches.front());
    View::touchesEnded(touches, event);
}

ESTapDetectingImageView::ESTapDetectingImageView() {
    setUserInteractionEnabled(true);
}

ESTapDetectingImageView::ESTapDetectingImageView(const Rect& frame) : ImageView(frame) {
    setUserInteractionEnabled(true);
}

void ESTapDetectingImageView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (tapDelegate)
        tapDelegate->tapViewTouchesBegan(*this, touches, event);
    View::touchesBegan(touches, event);
}

void ESTapDetectingImageView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (tapDelegate)
        tapDelegate->tapViewTouchesMoved(*this, touches, event);
    View::touchesMoved(touches, event);
}

void ESTapDetectingImageView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Holds the view through both delegate calls and the base call, since a delegate may drop it.
    auto self = shared_from_this();
    reportTap(tapDelegate, *this, *touches.front());
    // Checked again because the tap report just before may have cleared the delegate.
    if (tapDelegate)
        tapDelegate->tapViewTouchesEnded(*this, touches, event);
    View::touchesEnded(touches, event);
}

}  // namespace nembrix
