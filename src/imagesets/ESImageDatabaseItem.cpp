/*
 * Builds the file names of a set by appending suffixes to its path base, and checks and splits
 * such names; nothing here touches the disk. Fixed kinds take their suffix from a table, further
 * pictures get one built from their number, and captureFileFor chooses between the two. The member
 * functions pass the item's own path to the static forms, and a kind or number out of range gives
 * nullopt.
 */
#include "imagesets/ESImageDatabaseItem.h"

#include <array>
#include <cctype>

namespace nembrix {

namespace {

// Indexed by kind minus kFirstFileKind, so the order is fixed: moving an entry would make a kind
// point at another file of sets already stored.
constexpr std::array<const char*, kLastFileKind> kSuffixes = {
    "1.jpg",           "2.jpg",           "back.jpg",        "mask1.jpg",
    "mask2.jpg",       "maskBlended.jpg", "homography.dat",  "final.jpg",
    "finalThumbP.jpg", "finalThumbL.jpg", "effectQueue.dat",
};

}  // namespace

const char* fileSuffixForKind(int kind) {
    if (kind < kFirstFileKind || kind > kLastFileKind) {
        return nullptr;
    }
    return kSuffixes[kind - kFirstFileKind];
}

std::optional<std::string> ESImageDatabaseItem::fileNameFor(int kind, const std::string& path) {
    const char* suffix = fileSuffixForKind(kind);
    if (!suffix) {
        return std::nullopt;
    }
    // Plain concatenation without a separator: the base ".../image5_" with "1.jpg" gives
    // ".../image5_1.jpg".
    return path + suffix;
}

std::optional<std::string> ESImageDatabaseItem::fileNameFor(int kind) const {
    return fileNameFor(kind, imagePath_);
}

std::optional<std::string> ESImageDatabaseItem::appearanceFileFor(AppearanceFileKind kind,
                                                                  int which,
                                                                  const std::string& path) {
    if (which < kFirstExtraAppearance || which > kLastExtraAppearance) {
        return std::nullopt;
    }
    const std::string number = std::to_string(which);
    switch (kind) {
        case AppearanceFileKind::Capture:
            return path + number + ".jpg";
        case AppearanceFileKind::DifferenceMask:
            return path + "mask" + number + ".jpg";
        case AppearanceFileKind::MaskLayer:
            return path + "maskBlended" + number + ".jpg";
    }
    return std::nullopt;
}

std::optional<std::string> ESImageDatabaseItem::appearanceFileFor(AppearanceFileKind kind,
                                                                  int which) const {
    return appearanceFileFor(kind, which, imagePath_);
}

std::optional<std::string> ESImageDatabaseItem::captureFileFor(int which, int count,
                                                               const std::string& path) {
    // Pictures are counted from 1, and a set has at least two.
    if (count < 2 || count > kLastExtraAppearance || which < 1 || which > count) {
        return std::nullopt;
    }
    switch (which) {
        case 1:
            return fileNameFor(kFirstCaptureFile, path);
        case 2:
            // The second picture's name depends on the size of the set, so `count` must be the
            // set's real number of pictures.
            return count == 2 ? *fileNameFor(kSecondCaptureFile, path)
                              : path + kSecondCaptureOfManySuffix;
        default:
            return appearanceFileFor(AppearanceFileKind::Capture, which, path);
    }
}

std::optional<std::string> ESImageDatabaseItem::captureFileFor(int which, int count) const {
    return captureFileFor(which, count, imagePath_);
}

std::string ESImageDatabaseItem::baseName() const {
    return lastPathComponent(imagePath_);
}

bool ESImageDatabaseItem::hasWellFormedBaseName() const {
    return isWellFormedImageNameBase(baseName());
}

bool isWellFormedImageNameBase(const std::string& baseName) {
    // Exactly what "image%d_" produces: an optional minus sign and at least one digit.
    constexpr std::string_view prefix = "image";
    // The shortest valid name has seven characters, such as "image5_". Checking the size first
    // also keeps the index after the prefix in range.
    if (baseName.size() < prefix.size() + 2 || baseName.compare(0, prefix.size(), prefix) != 0 ||
        baseName.back() != '_') {
        return false;
    }
    size_t first = prefix.size();
    if (baseName[first] == '-') {
        ++first;
    }
    const size_t end = baseName.size() - 1;
    // Rejects "image-_": past the minus sign, first and end are both 6, so there is no digit.
    if (first >= end) {
        return false;
    }
    for (size_t i = first; i < end; ++i) {
        // The cast is needed because isdigit is undefined for negative char values, which bytes
        // beyond ASCII can have.
        if (!std::isdigit(static_cast<unsigned char>(baseName[i]))) {
            return false;
        }
    }
    return true;
}

// Ignores trailing slashes: "a/b//" gives "b". An empty path gives an empty string.
std::string lastPathComponent(const std::string& path) {
    size_t end = path.size();
    // Stops at one character, so a path made only of slashes shrinks to "/", which is then
    // returned whole instead of as an empty name.
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    const std::string trimmed = path.substr(0, end);
    if (trimmed == "/") {
        return trimmed;
    }
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace nembrix
