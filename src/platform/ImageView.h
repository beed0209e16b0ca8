#pragma once

#include "platform/View.h"

namespace nembrix {

// Shows a picture placed by the content mode (scale to fill by default).
class ImageView : public View {
  public:
    ImageView() = default;
    explicit ImageView(const Rect& frame) : View(frame) {}
    explicit ImageView(ImagePtr image);

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image) {
        image_ = std::move(image);
        setNeedsDisplay();
    }

    Size sizeThatFits(Size limit) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    ImagePtr image_;
};

}  // namespace nembrix
