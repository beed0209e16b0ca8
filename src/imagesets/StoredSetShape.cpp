/*
 * Works out from the files on disk how many pictures a stored set holds and which of its member
 * files are missing or contradictory. inspectStoredSet first gathers the evidence, takes the
 * largest count as the set's, and only then looks for gaps, since the count decides which files
 * are expected. Nothing is written or removed here. allAppearanceFiles builds names alone and does
 * not look at the disk.
 */
#include "imagesets/StoredSetShape.h"

#include <algorithm>
#include <filesystem>

#include "common/Paths.h"
#include "imagesets/HomographyFile.h"

namespace nembrix {

namespace {

std::optional<int> homographyFilePictures(const ESImageDatabaseItem& item) {
    std::error_code error;
    const auto size = std::filesystem::file_size(*item.fileNameFor(kHomographyFile), error);
    // The error_code overload reports a missing file here instead of throwing, so a set without
    // homographies is still inspected.
    if (error) {
        return std::nullopt;
    }
    return picturesOfHomographyFileSize(static_cast<size_t>(size));
}

bool hasFile(const ESImageDatabaseItem& item, AppearanceFileKind kind, int which) {
    return fileExists(*item.appearanceFileFor(kind, which));
}

}  // namespace

StoredSetShape inspectStoredSet(const ESImageDatabaseItem& item) {
    StoredSetShape shape;
    // The further captures present, and the highest picture number among them.
    int highestCapture = 2;
    // The loop does not stop at a gap: with pictures 3 and 5 present the count is 5, and picture 4
    // is reported missing below.
    for (int which = kFirstExtraAppearance; which <= kLastExtraAppearance; ++which) {
        if (hasFile(item, AppearanceFileKind::Capture, which)) {
            highestCapture = which;
        }
    }
    // Picture 2 under its name in a set of more than two makes the set one of at least three.
    const bool secondOfMany = fileExists(*item.captureFileFor(2, kFirstExtraAppearance));
    shape.homographyPictures = homographyFilePictures(item);
    shape.appearances = std::max({highestCapture, shape.homographyPictures.value_or(2),
                                  secondOfMany ? kFirstExtraAppearance : 2});
    // An empty optional never equals a number, so a missing or malformed homography file makes
    // this false, yet the next check adds no problem for it.
    shape.homographiesUsable = shape.homographyPictures == shape.appearances;
    if (shape.homographyPictures && *shape.homographyPictures != shape.appearances) {
        shape.problems.push_back("homography file of a set of " +
                                 std::to_string(*shape.homographyPictures) + " pictures, set of " +
                                 std::to_string(shape.appearances) + " (aligned again on opening)");
    }
    const bool secondOfTwo = fileExists(*item.fileNameFor(kSecondCaptureFile));
    if (shape.appearances > 2 && !secondOfMany) {
        shape.problems.push_back(secondOfTwo ? "picture 2 stored as in a set of two"
                                             : "picture 2 missing");
    } else if (secondOfMany && secondOfTwo) {
        shape.problems.push_back("picture 2 stored twice, as in a set of two and of more");
    }
    // Runs to the count settled above, not to the last file found, so a homography file for 4
    // pictures beside captures up to 3 reports picture 4 and its masks as missing.
    for (int which = kFirstExtraAppearance; which <= shape.appearances; ++which) {
        const std::string number = std::to_string(which);
        if (!hasFile(item, AppearanceFileKind::Capture, which)) {
            shape.problems.push_back("picture " + number + " missing");
        }
        if (!hasFile(item, AppearanceFileKind::DifferenceMask, which)) {
            shape.problems.push_back("subject mask " + number + " missing");
        }
        if (!hasFile(item, AppearanceFileKind::MaskLayer, which)) {
            shape.problems.push_back("blend mask " + number + " missing");
        }
    }
    return shape;
}

std::vector<std::string> allAppearanceFiles(const std::string& pathBase) {
    std::vector<std::string> files = {pathBase + kSecondCaptureOfManySuffix};
    for (int which = kFirstExtraAppearance; which <= kLastExtraAppearance; ++which) {
        for (const auto kind : kAppearanceFileKinds) {
            files.push_back(*ESImageDatabaseItem::appearanceFileFor(kind, which, pathBase));
        }
    }
    return files;
}

}  // namespace nembrix
