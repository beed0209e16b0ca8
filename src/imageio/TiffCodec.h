#pragma once

#include "common/AtomicFile.h"
#include "imageio/PictureMetadata.h"

#include <opencv2/core.hpp>

namespace nembrix {

// Encodes grey, red-green-blue or red-green-blue-alpha 8-bit pixels as a Deflate-compressed
// TIFF of 8 or 16 bits a sample, upright, with the colour profile and XMP packet of
// `metadata` when given. 16 bits widen each value (v * 257), so programs that expect the deeper
// files of panorama and exposure blenders take it. Empty on failure.
Bytes encodeTiff(const cv::Mat& pixels, int bitsPerSample, const PictureMetadata* metadata);

}  // namespace nembrix
