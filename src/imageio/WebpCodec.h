#pragma once

#include "common/AtomicFile.h"
#include "imageio/PictureMetadata.h"

#include <opencv2/core.hpp>

namespace nembrix {

// Encodes grey, red-green-blue or red-green-blue-alpha 8-bit pixels as WebP, upright: lossy at
// `quality` (1..99), lossless at 100. The metadata's colour profile, EXIF block (made fit for an
// upright picture of this size) and XMP packet go into its chunks. Empty on failure.
Bytes encodeWebp(const cv::Mat& pixels, int quality, const PictureMetadata* metadata);

}  // namespace nembrix
