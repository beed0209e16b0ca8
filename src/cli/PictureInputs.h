#pragma once

#include <string>
#include <vector>

#include "cli/Arguments.h"

namespace nembrix::cli {

// The pictures of one new set as `compose` and `gallery add` take them: two to five subject
// pictures and the empty background. The background is named with --background, or, as a set of
// two has always been given, as the third of exactly three words without it.
struct PictureInputs {
    std::vector<std::string> pictures;  // subject pictures 1..N
    std::string background;             // empty: none

    bool hasBackground() const { return !background.empty(); }
    // Every input, the background last.
    std::vector<std::string> all() const;
};

// The option naming the background (takes a value).
inline constexpr const char* kBackgroundOption = "--background";

// Reads the inputs from `split` (made with kBackgroundOption among its valued options); an error
// message in `error` when they make no set: fewer than two or more than five pictures, or more
// than two without a background.
// A file given twice is warned about on stderr.
PictureInputs parsePictureInputs(const SplitArguments& split, std::string& error);

// "pictures of different sizes: A is WxH, B is WxH" when the headers of `paths` already show
// pictures of different sizes, so that none is decoded in vain; empty otherwise (also when a
// header cannot be read: decoding then says what is wrong).
std::string storedSizeMismatch(const std::vector<std::string>& paths);

// The words of the help texts.
inline constexpr const char* kPictureInputsUsage =
    "PICTURE1 PICTURE2 [PICTURE3 .. PICTURE5] [--background BACKGROUND]";

// The file mask layer `which` (3..5) goes to when the blend mask goes to `path`: the number
// before the ending ("mask.png" gives "mask3.png").
std::string maskLayerPath(const std::string& path, int which);

}  // namespace nembrix::cli
