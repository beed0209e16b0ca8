#pragma once

#include <opencv2/core.hpp>

#include "common/ScreenDescription.h"

namespace nembrix {

// Orientations are the interface's codes: 1 portrait, 2 portrait upside down, 3 and 4
// landscape. Every code other than 1 and 2 counts as landscape.
bool isPortraitOrientation(int orientation);

// The geometry of the gallery grid, in points, from the screen's portrait size. A grid picture is
// the thumbnail plus a frame margin of 6 points on every side; thumbnails are 312:238.
class ThumbnailMetrics {
  public:
    explicit ThumbnailMetrics(const ScreenDescription& screen);

    // Metrics of the current screen, computed once per process on first use.
    static const ThumbnailMetrics& shared();

    int numberOfItemsForOrientation(int orientation) const;
    // Picture width in points; not rounded.
    double imageWidth(int orientation) const;
    // Picture height in points; a whole number.
    int imageHeight(int orientation) const;
    int cellHeight(int orientation) const;
    double windowWidth(int orientation) const;

    double scale() const { return screen_.scale; }
    const ScreenDescription& screen() const { return screen_; }

    // Pixel size of a thumbnail file: floor(s w) - 12 s by floor(s h) - 12 s.
    cv::Size thumbnailPixelSize(bool isLandscape) const;
    // The size a thumbnail file read back must have to be used as it is:
    // s (floor(w) - 12) by s (h - 12).
    cv::Size loadCheckPixelSize(bool isLandscape) const;
    bool isCurrentThumbnailSize(cv::Size pixelSize, bool isLandscape) const;

  private:
    struct Layout {
        int itemsPerRow;
        double width;
        int height;
        double windowWidth;
    };
    const Layout& layout(int orientation) const;
    const Layout& layout(bool isLandscape) const { return isLandscape ? landscape_ : portrait_; }

    ScreenDescription screen_;
    Layout portrait_;
    Layout landscape_;
};

}  // namespace nembrix
