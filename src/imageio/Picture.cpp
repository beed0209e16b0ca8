/*
 * Pairs a pixel matrix with the tag that says how to show it, and converts the pixels to the
 * layouts callers ask for. withOrientation() and withScale() build a new Picture around the same
 * pixel memory, whereas upright() makes new pixels through uprightMatrix() and resets the tag to
 * match. The public constructor takes no metadata, so these three pass it on through
 * withMetadata().
 */
#include "imageio/Picture.h"

#include <opencv2/imgproc.hpp>

namespace nembrix {

// hasAlpha_ is worked out from pixels_, not from the parameter, which has been moved from by then.
// A scale of zero or less becomes 1, so size() has no division by zero.
Picture::Picture(cv::Mat pixels, ImageOrientation orientation, double scale, bool hasAlpha)
    : pixels_(std::move(pixels)),
      orientation_(orientation),
      scale_(scale > 0 ? scale : 1.0),
      hasAlpha_(hasAlpha && pixels_.channels() == 4) {
    CV_Assert(pixels_.empty() || pixels_.depth() == CV_8U);
}

Picture Picture::imageWithCVMat(const cv::Mat& matrix, ImageOrientation orientation) {
    if (matrix.empty()) {
        return Picture(cv::Mat(), orientation);
    }
    cv::Mat pixels;
    if (matrix.depth() == CV_8U) {
        pixels = matrix.clone();
    } else {
        // Values are rounded and clamped but not rescaled: 300 becomes 255, and floats between 0
        // and 1 come out as just 0 or 1.
        matrix.convertTo(pixels, CV_8U);
    }
    return Picture(pixels, orientation);
}

cv::Mat Picture::CVMat() const {
    if (pixels_.empty()) {
        return cv::Mat();
    }
    // Allocated up front so that the result is continuous even when pixels_ is a view into a wider
    // matrix.
    cv::Mat colour(pixels_.rows, pixels_.cols, CV_8UC4);
    switch (pixels_.channels()) {
        case 1:
            cv::cvtColor(pixels_, colour, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(pixels_, colour, cv::COLOR_RGB2RGBA);
            break;
        default:
            pixels_.copyTo(colour);
            break;
    }
    return colour;
}

cv::Mat Picture::CVGrayscaleMat() const {
    if (pixels_.empty()) {
        return cv::Mat();
    }
    cv::Mat grey;
    switch (pixels_.channels()) {
        case 1:
            // Cloned so that writing to the result leaves the shared pixels alone.
            grey = pixels_.clone();
            break;
        case 3:
            cv::cvtColor(pixels_, grey, cv::COLOR_RGB2GRAY);
            break;
        default:
            cv::cvtColor(pixels_, grey, cv::COLOR_RGBA2GRAY);
            break;
    }
    return grey;
}

cv::Size2d Picture::size() const {
    const double width = pixels_.cols / scale_;
    const double height = pixels_.rows / scale_;
    // For example, 400 x 300 stored pixels at scale 2 with a quarter-turn tag give 150 x 200
    // points.
    if (areCoordinatesSwapped(orientation_)) {
        return {height, width};
    }
    return {width, height};
}

cv::Mat uprightMatrix(const cv::Mat& stored, ImageOrientation orientation) {
    cv::Mat result;
    switch (orientation) {
        case ImageOrientationDown:
            cv::rotate(stored, result, cv::ROTATE_180);
            break;
        case ImageOrientationLeft:
            cv::rotate(stored, result, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        case ImageOrientationRight:
            cv::rotate(stored, result, cv::ROTATE_90_CLOCKWISE);
            break;
        case ImageOrientationUpMirrored:
            cv::flip(stored, result, 1);
            break;
        case ImageOrientationDownMirrored:
            cv::flip(stored, result, 0);
            break;
        case ImageOrientationLeftMirrored:
            // Mirror across the main diagonal.
            cv::transpose(stored, result);
            break;
        case ImageOrientationRightMirrored:
            // Mirror across the other diagonal.
            cv::rotate(stored, result, cv::ROTATE_90_CLOCKWISE);
            // For rows "a b" and "c d" the turn gives "c a" and "d b", and this flip "d b" and "c
            // a": a and d have changed places.
            cv::flip(result, result, 0);
            break;
        default:
            // Copied so that the result has its own memory here too.
            result = stored.clone();
            break;
    }
    return result;
}

Picture Picture::upright() const {
    return Picture(uprightMatrix(pixels_, orientation_), ImageOrientationUp, scale_, hasAlpha_)
        .withMetadata(metadata_);
}

Picture Picture::withOrientation(ImageOrientation orientation) const {
    return Picture(pixels_, orientation, scale_, hasAlpha_).withMetadata(metadata_);
}

Picture Picture::withScale(double scale) const {
    return Picture(pixels_, orientation_, scale, hasAlpha_).withMetadata(metadata_);
}

Picture Picture::withMetadata(std::shared_ptr<const PictureMetadata> metadata) const {
    Picture picture = *this;
    picture.metadata_ = std::move(metadata);
    return picture;
}

}  // namespace nembrix
