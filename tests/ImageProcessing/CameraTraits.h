#pragma once

#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "imageio/JpegCodec.h"

namespace nembrix {

// What a phone's camera adds to every picture it takes: an exposure of its own (a grey gain),
// sensor noise of its own and the JPEG encoder. Fixtures pass their pictures through it so that
// a test does not hold only for clean, identical exposures.
struct CameraTraits {
    double gain = 1.0;        // grey gain against the scene
    double noiseSigma = 0.0;  // grey levels, independent per pixel and channel
    int jpegQuality = 0;      // 0: no JPEG round trip
    uint64_t seed = 1;        // of the noise
};

// `picture` (8-bit, 1, 3 or 4 channels) as the camera delivers it.
inline cv::Mat throughCamera(const cv::Mat& picture, const CameraTraits& camera) {
    cv::Mat wide;
    picture.convertTo(wide, CV_32FC(picture.channels()), camera.gain);
    if (camera.noiseSigma > 0) {
        cv::Mat noise(picture.size(), wide.type());
        cv::RNG(camera.seed).fill(noise, cv::RNG::NORMAL, 0, camera.noiseSigma);
        wide += noise;
    }
    cv::Mat result;
    wide.convertTo(result, picture.type());
    if (camera.jpegQuality <= 0) {
        return result;
    }
    const std::vector<uint8_t> bytes = encodeJpeg(result, ImageOrientationUp, camera.jpegQuality);
    const auto decoded = decodeJpeg(bytes.data(), bytes.size(), "camera");
    if (!decoded) {
        return cv::Mat();
    }
    const cv::Mat& pixels = decoded->pixels();
    if (pixels.channels() == 4 && picture.channels() == 3) {
        cv::Mat rgb;
        cv::cvtColor(pixels, rgb, cv::COLOR_RGBA2RGB);
        return rgb;
    }
    return pixels;
}

}  // namespace nembrix
