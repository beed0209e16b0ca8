/*
 * Builds the label that fills the bubble within fixed insets, and works out the bubble's size from
 * its text.
 */
#include "widgets/ESLabelBubbleView.h"

#include <algorithm>

namespace nembrix {

ESLabelBubbleView::ESLabelBubbleView(const Rect& frame) : ESBubbleView(frame) {
    Rect b = bounds();
    label_ = View::create<Label>(b.insetBy(labelInset.width, labelInset.height));
    label_->setBackgroundColor(Color::clear());
    label_->setTextColor(Color::white());
    label_->setFont(Font::boldSystemFont(16));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setWordWrap(true);
    label_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
}

Size ESLabelBubbleView::sizeThatFits(Size limit) const {
    Size text = label_->sizeThatFits(limit);
    // The insets are 26 and 24, so a text of 100 by 20 gives 152 by 68, raised to 80 high with a
    // side arrow. The limit applies to the text, before the insets are added.
    Size s{text.width + 2 * labelInset.width, text.height + 2 * labelInset.height};
    if (calloutOrientation() == 1 || calloutOrientation() == 2)
        s.height = std::max(s.height, 80.0);
    return s;
}

}  // namespace nembrix
