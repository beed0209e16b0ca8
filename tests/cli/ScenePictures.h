#pragma once

#include <string>

#include "ImageProcessing/SyntheticScene.h"
#include "imageio/JpegCodec.h"
#include "test_support/TempDir.h"

namespace nembrix {

// Writes a synthetic scene of `size` as PREFIX1.jpg, PREFIX2.jpg and PREFIXback.jpg in `dir`,
// each tagged `orientation`; false when a file could not be written.
inline bool writeScenePictures(const TempDir& dir, cv::Size size, ImageOrientation orientation,
                               const std::string& prefix = {}) {
    const SyntheticScene scene = makeSyntheticScene(size);
    return writeJpegFile(dir.path(prefix + "1.jpg"), scene.picture1, orientation) &&
           writeJpegFile(dir.path(prefix + "2.jpg"), scene.picture2, orientation) &&
           writeJpegFile(dir.path(prefix + "back.jpg"), scene.background, orientation);
}

}  // namespace nembrix
