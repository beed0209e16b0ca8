#pragma once

#include <memory>
#include <string>

#include "platform/ImageView.h"
#include "platform/Path.h"
#include "platform/ScrollView.h"

namespace nembrix {

// The brush callout of touch-up mode: a framed box with a pointer at the bottom, showing the
// capture the chosen brush reveals, over the same region the canvas shows.
class ESBrushView : public View {
  public:
    // The callout of the named layout ("ESBrushView"), styled: rounded, shadowed, see-through
    // around its frame.
    static std::shared_ptr<ESBrushView> brushViewWithNibName(const std::string& name);
    // Makes the layout "ESBrushView" known to the registry (done by the call above when needed).
    static void registerLayout();

    explicit ESBrushView(const Rect& frame = {0, 0, 200, 150});

    std::shared_ptr<ScrollView> scollView;  // the preview, zoomable
    std::shared_ptr<ImageView> imageView;   // the preview picture inside it
    Color frameColor = Color::white();
    Size calloutSize{10, 10};  // the pointer's width and height
    double calloutPos = 0;     // the pointer's x from the left edge

    // The outline drawn in `frameColor`: the box over its pointer.
    Path outline(const Rect& rect) const;
    void draw(cairo_t* cr, const Rect& rect) override;

    // Shows `image` (the capture, `image->size()` in points) with the pointer's tip 5 points
    // above `position` (the tool bar's top), the box `brushWidth` wide at most and the pointer
    // `calloutOffsetX` from the box's left edge, previewing the region `canvas` shows. Fades in.
    void showBrushImageAtPosition(Point position, double brushWidth, double calloutOffsetX,
                                  ImagePtr image, const ScrollView& canvas);
};

}  // namespace nembrix
