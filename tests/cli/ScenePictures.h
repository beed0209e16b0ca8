#pragma once

#include <string>

#include "ImageProcessing/SyntheticScene.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ExtraAppearances.h"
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

// writeScenePictures, then subject pictures 3..`count` of the same scene as PREFIX3.jpg ...
inline bool writeScenePicturesOf(int count, const TempDir& dir, cv::Size size,
                                 ImageOrientation orientation, const std::string& prefix = {}) {
    if (!writeScenePictures(dir, size, orientation, prefix)) {
        return false;
    }
    const auto extra = extraAppearances(makeSyntheticScene(size), count);
    for (int which = 3; which <= count; ++which) {
        if (!writeJpegFile(dir.path(prefix + std::to_string(which) + ".jpg"),
                           extra[static_cast<size_t>(which - 3)], orientation)) {
            return false;
        }
    }
    return true;
}

}  // namespace nembrix
