#include "platform/Label.h"

namespace nembrix {

Size Label::sizeThatFits(Size limit) const {
    return measureText(text_, style_, limit);
}

void Label::draw(cairo_t* cr, const Rect&) {
    Rect b = bounds();
    if (!shadowColor_.isClear())
        drawText(cr, text_, style_, shadowColor_,
                 b.offsetBy(shadowOffset_.width, shadowOffset_.height));
    drawText(cr, text_, style_, textColor_, b);
}

}  // namespace nembrix
