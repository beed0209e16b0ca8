#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "imageio/Picture.h"
#include "platform/Geometry.h"

namespace nembrix {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// A picture the views draw: premultiplied pixels in a Cairo surface, its scale (pixels per point)
// and, for stretchable pictures, the cap insets that keep their edges unstretched.
class Image {
  public:
    // Artwork from the resources folder ("name@2x.png" preferred when `scale` is 2, else
    // "name.png"). A missing or broken file gives a log line and null.
    static ImagePtr named(const std::string& name, double scale = 2);
    // Decodes every piece of artwork ahead of its first use (any thread; `named` then only looks
    // it up). Each file is decoded once per process, unless it changes. Returns how many pictures
    // were read.
    static size_t preloadArtwork();
    // From red, green, blue(, alpha) pixels with straight alpha; the picture's orientation tag is
    // applied so the image shows upright.
    static ImagePtr fromPicture(const Picture& picture);
    // The same, with a copy reduced by the whole factor `reduction` (2 or more; 1 makes none)
    // that is drawn instead whenever the image is shown at that reduction or smaller: a large
    // photo shown small then costs the filtering of the copy's pixels, not of all the photo's.
    // The copy averages each `reduction` x `reduction` block.
    static ImagePtr fromPicture(const Picture& picture, int reduction);
    // The same, drawn into `reusable`'s pixels when it holds an opaque image of the same size,
    // scale and reduction that nobody else holds (else into a new image, kept in `reusable`):
    // repeated conversions of same-sized photos then touch no fresh memory.
    static ImagePtr fromPicture(const Picture& picture, int reduction, ImagePtr& reusable);
    // Takes a reference to `surface` (ARGB32).
    static ImagePtr fromSurface(cairo_surface_t* surface, double scale);

    explicit Image(cairo_surface_t* surface, double scale);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    cairo_surface_t* surface() const { return surface_; }
    double scale() const { return scale_; }
    int pixelWidth() const { return cairo_image_surface_get_width(surface_); }
    int pixelHeight() const { return cairo_image_surface_get_height(surface_); }
    Size size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }
    const EdgeInsets& capInsets() const { return capInsets_; }
    bool isStretchable() const { return capInsets_ != EdgeInsets{}; }

    // The same pixels stretching only between the caps.
    ImagePtr resizableImage(const EdgeInsets& capInsets) const;
    // Straight-alpha red, green, blue, alpha pixels.
    Picture toPicture() const;

    // The reduced copy drawn for small sizes, if any, and its factor.
    const ImagePtr& reducedCopy() const { return reduced_; }
    int reduction() const { return reduction_; }

    // Draws into `rect` (points, user space of `cr`): stretchable images in nine pieces, others
    // scaled to fill (from the reduced copy when that is shown at most at its own size).
    void drawInRect(cairo_t* cr, const Rect& rect, double alpha = 1) const;

  private:
    cairo_surface_t* surface_;
    double scale_;
    EdgeInsets capInsets_;
    ImagePtr reduced_;
    int reduction_ = 1;
};

// Converts between Cairo's premultiplied ARGB32 and straight red, green, blue, alpha.
cv::Mat surfaceToRgba(cairo_surface_t* surface);
cairo_surface_t* rgbaToSurface(const cv::Mat& rgba);

}  // namespace nembrix
