#pragma once

#include <string>
#include <variant>
#include <vector>

#include "imageio/Picture.h"

namespace nembrix {

class ESCameraCaptureViewController;

// Two or three pictures named on the command line ("Open with" in a file manager), read and
// reduced as the camera's shots are; else what is wrong with them, for the user (one can't be
// read, is too small, or the sizes differ).
std::variant<std::vector<Picture>, std::string> readPicturesForNewSet(
    const std::vector<std::string>& paths);

// Makes them the capture screen's set, as if it had taken them (first, second, background), and
// hands the set over the way the capture screen does: processing, then the editor.
void openAsNewSet(std::vector<Picture> pictures, ESCameraCaptureViewController& capture);

}  // namespace nembrix
