/*
 * Measures and draws text in one style, shrinking a single line that is too wide.
 */
#include "platform/Label.h"

#include <algorithm>

namespace nembrix {

Size Label::sizeThatFits(Size limit) const {
    return measureText(text_, style_, limit);
}

TextStyle Label::fittedTextStyle() const {
    const double width = bounds().width();
    if (minimumScaleFactor_ >= 1 || style_.numberOfLines != 1 || width <= 0)
        return style_;
    const double needed = measureText(text_, style_, {1e6, 1e6}).width;
    if (needed <= width)
        return style_;
    TextStyle fitted = style_;
    // With a factor of 0.5 and width 100, a needed 160 scales by 0.625; a needed 400 stops at 0.5.
    fitted.font.pointSize *= std::max(minimumScaleFactor_, width / needed);
    return fitted;
}

void Label::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    const TextStyle style = fittedTextStyle();
    // The shadow goes first so the text covers it.
    if (!shadowColor_.isClear())
        drawText(cr, text_, style, shadowColor_,
                 b.offsetBy(shadowOffset_.width, shadowOffset_.height));
    drawText(cr, text_, style, textColor_, b);
}

}  // namespace nembrix
