#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nembrix {

// Kinds of the files every stored set owns. A file's name is the set's path base followed by the
// suffix of its kind (see ESImageDatabaseItem::fileNameFor).
enum ESImageFileKind : int {
    kFirstCaptureFile = 1,         // "1.jpg": first subject capture, full size
    kSecondCaptureFile = 2,        // "2.jpg": second subject capture, full size
    kBackgroundCaptureFile = 3,    // "back.jpg": background capture; absent without background
    kMask1File = 4,                // "mask1.jpg": subject mask of capture 1, analysis size, grey
    kMask2File = 5,                // "mask2.jpg": subject mask of capture 2, analysis size, grey
    kBlendedMaskFile = 6,          // "maskBlended.jpg": final blend mask, full size, grey
    kHomographyFile = 7,           // "homography.dat": the four alignment homographies
    kFinalPictureFile = 8,         // "final.jpg": final picture, full size
    kPortraitThumbnailFile = 9,    // "finalThumbP.jpg": thumbnail for the portrait grid
    kLandscapeThumbnailFile = 10,  // "finalThumbL.jpg": thumbnail for the landscape grid
    kEffectQueueFile = 11,         // "effectQueue.dat": the set's effects queue (JSON)
};

constexpr int kFirstFileKind = kFirstCaptureFile;
constexpr int kLastFileKind = kEffectQueueFile;

// Further members of the family of a set of three to five subject pictures, one of each kind per
// picture k = 3..N (a set of two has none): "<k>.jpg" the subject capture, full size;
// "mask<k>.jpg" its difference mask, analysis size, grey; "maskBlended<k>.jpg" final mask layer
// k, full size, grey.
enum class AppearanceFileKind { Capture, DifferenceMask, MaskLayer };
constexpr int kFirstExtraAppearance = 3;
constexpr int kLastExtraAppearance = 5;
constexpr AppearanceFileKind kAppearanceFileKinds[] = {
    AppearanceFileKind::Capture, AppearanceFileKind::DifferenceMask, AppearanceFileKind::MaskLayer};
// Picture 2 of a set of more than two is stored as "2m.jpg" instead of "2.jpg": a program that
// knows only sets of two then finds no second picture and refuses to open the set, rather than
// aligning its first two pictures again and saving a photo of two over its files.
constexpr const char* kSecondCaptureOfManySuffix = "2m.jpg";

// One stored set: its database key and its path base (documents directory + "image<N>_").
class ESImageDatabaseItem {
  public:
    ESImageDatabaseItem() = default;
    ESImageDatabaseItem(int32_t key, std::string imagePath)
        : key_(key), imagePath_(std::move(imagePath)) {}

    // The file of `kind` for the path base `path`: `path` followed by the kind's suffix;
    // nullopt for a kind outside 1..11.
    static std::optional<std::string> fileNameFor(int kind, const std::string& path);
    // fileNameFor(kind, imagePath()).
    std::optional<std::string> fileNameFor(int kind) const;
    // The further member of `kind` for picture `which` (3..5) of the path base `path`; nullopt
    // for another picture.
    static std::optional<std::string> appearanceFileFor(AppearanceFileKind kind, int which,
                                                        const std::string& path);
    std::optional<std::string> appearanceFileFor(AppearanceFileKind kind, int which) const;
    // The stored capture of picture `which` (1..count) of a set of `count` (2..5) pictures at the
    // path base `path`: "1.jpg"; "2.jpg" in a set of two, "2m.jpg" in a larger one; "<k>.jpg"
    // from 3 on. nullopt for another picture or count.
    static std::optional<std::string> captureFileFor(int which, int count, const std::string& path);
    std::optional<std::string> captureFileFor(int which, int count) const;

    int32_t key() const { return key_; }
    void setKey(int32_t key) { key_ = key; }
    const std::string& imagePath() const { return imagePath_; }
    void setImagePath(const std::string& imagePath) { imagePath_ = imagePath; }

    // The last component of the path base ("image7_").
    std::string baseName() const;
    // True when the base name has the form the store hands out, "image<N>_". Only such sets have
    // their files removed on deletion, so a crafted row can never name another set's files.
    bool hasWellFormedBaseName() const;

  private:
    int32_t key_ = 0;
    std::string imagePath_;
};

// The suffix of a file kind ("maskBlended.jpg"); nullptr outside 1..11.
const char* fileSuffixForKind(int kind);

// "image<N>_" with N a decimal integer (optionally negative) and nothing else.
bool isWellFormedImageNameBase(const std::string& baseName);

// The last component of a path the way a file manager names it: trailing slashes are ignored,
// "/" stays "/", and a path without a slash is its own last component.
std::string lastPathComponent(const std::string& path);

}  // namespace nembrix
