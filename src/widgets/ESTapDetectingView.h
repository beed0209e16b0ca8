#pragma once

#include "platform/ImageView.h"
#include "widgets/ESTapDetectingViewDelegate.h"

namespace nembrix {

// A plain view that reports taps to its delegate and passes every touch on up the chain.
class ESTapDetectingView : public View {
  public:
    using View::View;
    ESTapDetectingViewDelegate* tapDelegate = nullptr;  // not owned; outlives the view's use

    void touchesEnded(const TouchSet& touches, const Event& event) override;
};

// A picture view that reports taps, and its touches as they come, to its delegate, and passes
// every touch on up the chain.
class ESTapDetectingImageView : public ImageView {
  public:
    ESTapDetectingImageView();
    explicit ESTapDetectingImageView(const Rect& frame);
    ESTapDetectingViewDelegate* tapDelegate = nullptr;  // not owned; outlives the view's use

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
};

}  // namespace nembrix
