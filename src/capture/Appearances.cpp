/*
 * Reads, saves and words the subject count for the capture screen, passing each count through one
 * clamp so that a number out of range in the settings or from a caller still picks a valid
 * ordinal.
 */
#include "capture/Appearances.h"

#include <algorithm>

#include "ImageProcessing/ImageStitcher.h"
#include "common/Settings.h"

namespace nembrix {

namespace {
constexpr const char* kAppearancesKey = "appearances";
const char* const kOrdinals[] = {"first", "second", "third", "fourth", "fifth"};

int clampedCount(long long count) {
    return int(
        std::clamp<long long>(count, ImageStitcher::minAppearances, ImageStitcher::maxAppearances));
}
}  // namespace

int savedAppearanceCount(const Settings& settings) {
    return clampedCount(
        settings.getInteger(kAppearancesKey).value_or(ImageStitcher::minAppearances));
}

bool saveAppearanceCount(Settings& settings, int count) {
    return settings.setInteger(kAppearancesKey, clampedCount(count));
}

std::string captureStepText(int taken, int appearances) {
    const int subjects = clampedCount(appearances);
    // With 3 subjects, 2 taken gives step 3, "third"; 3 taken gives step 4, past the subjects, so
    // the background.
    const int step = std::clamp(taken, 0, subjects) + 1;
    const std::string heading = "Step " + std::to_string(step) + "\n";
    if (step > subjects)
        return heading + "Take picture of background";
    return heading + "Take " + kOrdinals[step - 1] + " picture of object";
}

}  // namespace nembrix
