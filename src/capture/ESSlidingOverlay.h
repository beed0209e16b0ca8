#pragma once

#include <functional>

#include "platform/View.h"

namespace nembrix {

// The look and motion the info overlay and the promotion panel share: the panel fills its
// superview over a black shadow view; shown animated it slides down from one height above while
// the shadow darkens to 0.9, hidden animated it slides up and both fade out.
class ESSlidingOverlay {
  public:
    explicit ESSlidingOverlay(ViewPtr overlay);
    ~ESSlidingOverlay();

    const ViewPtr& overlay() const { return overlay_; }
    const ViewPtr& shadowView() const { return shadowView_; }

    void show(bool animated, std::function<void()> completion);
    // `completion` runs when hidden; `animatedEnd` only at the end of an animated hide.
    void hide(bool animated, std::function<void()> completion, std::function<void()> animatedEnd);

  private:
    ViewPtr overlay_;
    ViewPtr shadowView_;
};

}  // namespace nembrix
