#pragma once

#include <memory>

#include <opencv2/core.hpp>

#include "common/ImageOrientation.h"
#include "imageio/PictureMetadata.h"

namespace nembrix {

// A picture as the application holds it: pixels exactly as stored, the orientation tag that says
// how to show them, and the scale (pixels per point).
//
// Pixel layouts: 8-bit grey (1 channel), red-green-blue (3 channels), or red-green-blue plus a
// fourth byte (4 channels) that is either unused or alpha (hasAlpha()). The matrix is shared, not
// copied, when a Picture is copied, like every cv::Mat.
class Picture {
  public:
    Picture() = default;
    Picture(cv::Mat pixels, ImageOrientation orientation, double scale = 1.0,
            bool hasAlpha = false);

    // Picture from an engine matrix (grey, three- or four-channel in red-green-blue order). The
    // pixels are copied so the picture does not change when the matrix does.
    static Picture imageWithCVMat(const cv::Mat& matrix, ImageOrientation orientation);

    bool empty() const { return pixels_.empty(); }

    // Colour matrix: 8-bit, 4 channels red, green, blue, unused (255); stored size, continuous.
    cv::Mat CVMat() const;
    // Grey matrix: 8-bit, 1 channel, stored size.
    cv::Mat CVGrayscaleMat() const;

    // The stored pixels as they are.
    const cv::Mat& pixels() const { return pixels_; }
    ImageOrientation imageOrientation() const { return orientation_; }
    double scale() const { return scale_; }
    bool hasAlpha() const { return hasAlpha_; }
    bool isGrey() const { return pixels_.channels() == 1; }

    // Stored size in pixels, without orientation.
    int pixelWidth() const { return pixels_.cols; }
    int pixelHeight() const { return pixels_.rows; }

    // Shown size in points: stored size divided by the scale, width and height exchanged when the
    // tag turns the picture by a quarter.
    cv::Size2d size() const;

    // A new picture whose pixels are turned and mirrored so that it shows the same with tag "Up".
    Picture upright() const;

    Picture withOrientation(ImageOrientation orientation) const;
    Picture withScale(double scale) const;

    // The metadata of the file the picture came from (none for a picture made in memory); kept
    // by upright(), withOrientation() and withScale(), written with the picture.
    const std::shared_ptr<const PictureMetadata>& metadata() const { return metadata_; }
    Picture withMetadata(std::shared_ptr<const PictureMetadata> metadata) const;

  private:
    cv::Mat pixels_;
    ImageOrientation orientation_ = ImageOrientationUp;
    double scale_ = 1.0;
    bool hasAlpha_ = false;
    std::shared_ptr<const PictureMetadata> metadata_;
};

// Turns and mirrors a matrix so that, shown upright, it looks as the tagged original does.
cv::Mat uprightMatrix(const cv::Mat& stored, ImageOrientation orientation);

}  // namespace nembrix
