/*
 * Derives the gallery's cell sizes from the screen and converts them to the pixel sizes of
 * thumbnail files. The constructor fills one layout for portrait, two pictures per row, and one
 * for landscape, three per row; the accessors only choose between them.
 */
#include "imagesets/ThumbnailMetrics.h"

#include <cmath>

namespace nembrix {

namespace {

constexpr double kFrameMargin = 6;  // points on every side of a thumbnail
constexpr double kGridGaps = 6;     // points of the window width not covered by pictures
constexpr double kThumbnailRatio = 238.0 / 312.0;  // height / width

// The ratio applies to the thumbnail without its frame, so the margins come off before it and go
// back on after. A width of 157 gives ceil(145 * 238 / 312) = 111, plus 12, so 123.
int pictureHeightFor(double pictureWidth) {
    return static_cast<int>(std::ceil((pictureWidth - 2 * kFrameMargin) * kThumbnailRatio)) +
           static_cast<int>(2 * kFrameMargin);
}

int roundedPixels(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

bool isPortraitOrientation(int orientation) {
    return orientation == 1 || orientation == 2;
}

ThumbnailMetrics::ThumbnailMetrics(const ScreenDescription& screen) : screen_(screen) {
    const double portraitWidth = (screen.widthPoints - kGridGaps) / 2;
    portrait_ = {2, portraitWidth, pictureHeightFor(portraitWidth), screen.widthPoints};
    // The screen is described in portrait, so its height is the window's width once turned.
    const double landscapeWidth = (screen.heightPoints - kGridGaps) / 3;
    landscape_ = {3, landscapeWidth, pictureHeightFor(landscapeWidth), screen.heightPoints};
}

const ThumbnailMetrics& ThumbnailMetrics::shared() {
    // Built on the first call and then kept, so a later change of the screen description has no
    // effect on it.
    static const ThumbnailMetrics metrics(ScreenDescription::current());
    return metrics;
}

const ThumbnailMetrics::Layout& ThumbnailMetrics::layout(int orientation) const {
    // The negation yields a bool, which selects the inline overload; passing the int on would call
    // this method again without end.
    return layout(!isPortraitOrientation(orientation));
}

int ThumbnailMetrics::numberOfItemsForOrientation(int orientation) const {
    return layout(orientation).itemsPerRow;
}

double ThumbnailMetrics::imageWidth(int orientation) const {
    return layout(orientation).width;
}

int ThumbnailMetrics::imageHeight(int orientation) const {
    return layout(orientation).height;
}

int ThumbnailMetrics::cellHeight(int orientation) const {
    return layout(orientation).height;
}

double ThumbnailMetrics::windowWidth(int orientation) const {
    return layout(orientation).windowWidth;
}

// At scale 2 a cell of 157 by 123 points gives 314 - 24 by 246 - 24, so 290 by 222 pixels.
cv::Size ThumbnailMetrics::thumbnailPixelSize(bool isLandscape) const {
    const Layout& picture = layout(isLandscape);
    const double s = screen_.scale;
    const double margins = 2 * kFrameMargin * s;
    return {roundedPixels(std::floor(s * picture.width) - margins),
            roundedPixels(std::floor(s * picture.height) - margins)};
}

cv::Size ThumbnailMetrics::loadCheckPixelSize(bool isLandscape) const {
    const Layout& picture = layout(isLandscape);
    const double s = screen_.scale;
    return {roundedPixels(s * (std::floor(picture.width) - 2 * kFrameMargin)),
            roundedPixels(s * (picture.height - 2 * kFrameMargin))};
}

bool ThumbnailMetrics::isCurrentThumbnailSize(cv::Size pixelSize, bool isLandscape) const {
    return pixelSize == loadCheckPixelSize(isLandscape);
}

}  // namespace nembrix
