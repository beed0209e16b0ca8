#include "cli/PictureInputs.h"

#include <cstdio>

#include "ImageProcessing/ImageStitcher.h"
#include "imageio/PictureProblems.h"

namespace nembrix::cli {

std::vector<std::string> PictureInputs::all() const {
    std::vector<std::string> inputs = pictures;
    if (hasBackground()) {
        inputs.push_back(background);
    }
    return inputs;
}

namespace {

// A picture given twice is composed with itself: nothing moves between the two, so the subject
// shows once or not at all. Most likely a slip of the user's; still a set that can be made, so it
// is said, not refused.
void warnAboutRepeatedPictures(const std::vector<std::string>& paths) {
    for (size_t i = 0; i < paths.size(); ++i) {
        for (size_t j = i + 1; j < paths.size(); ++j) {
            if (namesSameFile(paths[i], paths[j])) {
                std::fprintf(stderr,
                             "nembrix: warning: %s and %s are the same picture; the subject "
                             "can't appear twice\n",
                             paths[i].c_str(), paths[j].c_str());
                return;
            }
        }
    }
}

}  // namespace

PictureInputs parsePictureInputs(const SplitArguments& split, std::string& error) {
    constexpr size_t kMost = ImageStitcher::maxAppearances;
    PictureInputs inputs;
    inputs.pictures = split.positional;
    if (const auto background = split.value(kBackgroundOption)) {
        inputs.background = *background;
        if (inputs.background.empty()) {
            error = std::string(kBackgroundOption) + " needs a value";
        }
    } else if (inputs.pictures.size() == 3) {
        // PICTURE1 PICTURE2 BACKGROUND, the form sets of two have always been given in.
        inputs.background = inputs.pictures.back();
        inputs.pictures.pop_back();
    }
    if (!error.empty()) {
        return inputs;
    }
    if (inputs.pictures.size() < 2) {
        error = "two pictures are needed";
    } else if (inputs.pictures.size() > kMost) {
        error = "at most five pictures, " + std::to_string(inputs.pictures.size()) + " given";
    } else if (inputs.pictures.size() > 2 && !inputs.hasBackground()) {
        error = "more than two pictures need the empty scene: --background BACKGROUND";
    } else {
        warnAboutRepeatedPictures(inputs.all());
    }
    return inputs;
}

std::string maskLayerPath(const std::string& path, int which) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + std::to_string(which) + path.substr(at);
}

std::string storedSizeMismatch(const std::vector<std::string>& paths) {
    const auto text = [](const StoredPictureSize& size) {
        return std::to_string(size.width) + "x" + std::to_string(size.height);
    };
    std::vector<std::optional<StoredPictureSize>> sizes;
    for (const auto& path : paths) {
        sizes.push_back(readStoredPictureSize(path));
        // A picture too large or too small is refused for that, by name, without being decoded.
        const auto& size = sizes.back();
        if (size && (size->width * size->height > kMaxPicturePixels ||
                     size->width < kMinPictureSide || size->height < kMinPictureSide)) {
            return {};
        }
    }
    for (size_t i = 1; !sizes.empty() && sizes[0] && i < paths.size(); ++i) {
        if (sizes[i] && !(*sizes[i] == *sizes[0])) {
            return "pictures of different sizes: " + paths[0] + " is " + text(*sizes[0]) + ", " +
                   paths[i] + " is " + text(*sizes[i]);
        }
    }
    return {};
}

}  // namespace nembrix::cli
