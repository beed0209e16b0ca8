#pragma once

#include <optional>

#include "imageio/Picture.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace nembrix {

// A picture for the editor's canvas with its drawable image, made on a work queue so that the main
// thread only swaps it in. The image carries a copy reduced for the screen: the canvas shows the
// whole picture at first, and drawing that from a full-size photo would filter all its pixels in
// every frame.
struct ShownPicture {
    std::optional<Picture> picture;
    ImagePtr image;

    // Any thread. `screenPixels`: the screen's size in pixels (either way round).
    static ShownPicture prepare(std::optional<Picture> picture, Size screenPixels);
    // The same, drawing into `reusable`'s pixels when nobody else holds them (Image::fromPicture).
    static ShownPicture prepare(std::optional<Picture> picture, Size screenPixels,
                                ImagePtr& reusable);
};

// The screen's size in pixels (main thread).
Size screenPixelSize();

// The largest whole factor by which a picture of `picturePixels` can be reduced and still show
// at least pixel for pixel when fitted whole on a screen of `screenPixels`, in either
// orientation; 1 when the picture is no larger than that.
int screenReduction(Size picturePixels, Size screenPixels);

}  // namespace nembrix
