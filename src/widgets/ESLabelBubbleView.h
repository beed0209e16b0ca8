#pragma once

#include "platform/Label.h"
#include "widgets/ESBubbleView.h"

namespace nembrix {

// A bubble showing a multi-line text, sized to it.
class ESLabelBubbleView : public ESBubbleView {
  public:
    explicit ESLabelBubbleView(const Rect& frame = {});

    const std::shared_ptr<Label>& label() const { return label_; }
    // Room between the bubble's edge and its text.
    static constexpr Size labelInset{calloutSize + borderInset + 12, calloutSize + borderInset + 8};
    // The text's size plus the insets; at least 80 high with the arrow on a side.
    Size sizeThatFits(Size limit) const override;

  private:
    std::shared_ptr<Label> label_;
};

}  // namespace nembrix
