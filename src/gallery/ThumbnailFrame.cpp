/*
 * Frames the grid's thumbnails in two steps. createMask() stretches the artwork onto a transparent
 * canvas the size of a grid picture, and blendMask() draws a thumbnail with that canvas on top.
 * One canvas serves any number of thumbnails of its orientation for as long as frameCanvasFits()
 * holds.
 */
#include "gallery/ThumbnailFrame.h"

#include <cmath>

#include "platform/BitmapContext.h"

namespace nembrix {

namespace {

// Caps of "imgFrame", in points: the bottom is thicker for its shadow.
constexpr EdgeInsets kFrameCaps{3, 4, 6, 4};
constexpr double kFrameLeft = 5;
constexpr double kFrameBottom = 4;
// Taken off both sides together: with 5 points on the left, 5 remain on the right.
constexpr double kFrameShrink = 10;

int orientationFor(bool isLandscape) {
    return isLandscape ? 3 : 1;
}

}  // namespace

ImagePtr createMask(bool isLandscape, const ThumbnailMetrics& metrics) {
    const double s = metrics.scale();
    const auto orientation = orientationFor(isLandscape);
    // Cut to whole pixels: a width of 75.3 points at scale 2 gives floor(150.6) = 150 pixels, a
    // canvas of 75 points.
    const double pixelWidth = std::floor(s * metrics.imageWidth(orientation));
    const double pixelHeight = std::floor(s * metrics.imageHeight(orientation));
    const ImagePtr artwork = Image::named("imgFrame", s);
    if (!artwork) {
        return nullptr;
    }
    const ImagePtr frame = artwork->resizableImage(kFrameCaps);
    BitmapContext canvas({pixelWidth / s, pixelHeight / s}, s);
    const double frameWidth = pixelWidth / s - kFrameShrink;
    const double frameHeight = metrics.imageHeight(orientation) - kFrameShrink;
    // Measured up from the bottom edge, so the gap there stays 4 points whatever the rounding of
    // the height.
    const double top = pixelHeight / s - kFrameBottom - frameHeight;
    canvas.drawImage(*frame, {kFrameLeft, top, frameWidth, frameHeight});
    return canvas.makeImage();
}

bool frameCanvasFits(const Image& canvas, bool isLandscape, const ThumbnailMetrics& metrics) {
    const auto orientation = orientationFor(isLandscape);
    const Size size = canvas.size();
    return std::floor(size.width) == std::floor(metrics.imageWidth(orientation)) &&
           std::floor(size.height) == metrics.imageHeight(orientation);
}

ImagePtr blendMask(const Image& frameCanvas, const Image* thumbnail) {
    const Size size = frameCanvas.size();
    BitmapContext canvas(size, frameCanvas.scale());
    if (thumbnail) {
        const Size t = thumbnail->size();
        // A thumbnail larger than the canvas gets a negative origin and loses the same amount on
        // opposite sides.
        canvas.drawImage(*thumbnail, {(size.width - t.width) / 2, (size.height - t.height) / 2,
                                      t.width, t.height});
    }
    canvas.drawImage(frameCanvas, {0, 0, size.width, size.height});
    return canvas.makeImage();
}

}  // namespace nembrix
