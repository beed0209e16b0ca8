/*
 * Sizes a view to its picture and draws it where the content mode puts it, or over the whole
 * bounds when stretchable.
 */
#include "platform/ImageView.h"

namespace nembrix {

ImageView::ImageView(ImagePtr image) : image_(std::move(image)) {
    if (image_)
        setFrame({0, 0, image_->size().width, image_->size().height});
    setUserInteractionEnabled(false);
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

void ImageView::draw(cairo_t* cr, const Rect&) {
    if (!image_)
        return;
    Rect target =
        image_->isStretchable() ? bounds() : contentRect(contentMode(), image_->size(), bounds());
    if (contentMode() == ContentMode::AspectFill || contentMode() == ContentMode::Center) {
        cairo_save(cr);
        Rect b = bounds();
        cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
        if (clipsToBounds())
            cairo_clip(cr);
        // Without clipping, the rectangle is still in the path and would join the piece rectangle
        // that drawInRect clips to.
        cairo_new_path(cr);
        image_->drawInRect(cr, target);
        cairo_restore(cr);
        return;
    }
    image_->drawInRect(cr, target);
}

}  // namespace nembrix
