#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "capture/ESCameraCaptureViewController.h"
#include "common/Log.h"
#include "imageio/JpegCodec.h"

namespace nembrix {

namespace {
// The ghost covers the camera area of a phone screen at scale 2; more pixels would only cost.
constexpr int kGhostLongSide = 1136;

cv::Mat reduced(const cv::Mat& pixels, cv::Size size) {
    if (size == pixels.size())
        return pixels;
    cv::Mat out;
    cv::resize(pixels, out, size, 0, 0, cv::INTER_AREA);
    return out;
}
}  // namespace

cv::Size rescaledCaptureSize(cv::Size stored) {
    int w = stored.width, h = stored.height;
    while (w > 2000)
        w /= 2, h /= 2;
    while (h > 2000)
        w /= 2, h /= 2;
    return {w, h};
}

std::optional<CapturedStill> prepareCapturedStill(
    const Bytes& jpeg, std::optional<ImageOrientation> previewOrientation) {
    auto decoded = decodeJpeg(jpeg.data(), jpeg.size(), "camera");
    if (!decoded) {
        ESLog("Cannot create image!");
        return std::nullopt;
    }
    const cv::Size stored(decoded->pixelWidth(), decoded->pixelHeight());
    // Both in stored pixels: the orientation tag turns neither.
    const cv::Size target = rescaledCaptureSize(stored);
    CapturedStill still;
    still.picture = *decoded;
    if (target != stored) {
        ESLog("processCapturedImage: rescaling image to %f x %f pixels", double(target.width),
              double(target.height));
        still.picture = Picture(reduced(decoded->pixels(), target), decoded->imageOrientation());
    }
    // The ghost keeps the stored pixels and shows them as the preview shows the camera's frames.
    const double f = std::min(1.0, double(kGhostLongSide) / std::max(target.width, target.height));
    const cv::Size ghostSize(std::max(1, int(target.width * f)),
                             std::max(1, int(target.height * f)));
    still.ghost = Picture(reduced(still.picture.pixels(), ghostSize),
                          previewOrientation.value_or(still.picture.imageOrientation()));
    return still;
}

}  // namespace nembrix
