#pragma once

#include <string>
#include <vector>

namespace nembrix {
class ESImageDatabase;
}

namespace nembrix::cli {

// `gallery add`, `gallery open` and `gallery export`: sets made and reopened through the image
// set, the way the application does it. Usage lines follow "nembrix gallery ".
inline constexpr const char* kGalleryAddUsage =
    "add PICTURE1 PICTURE2 [PICTURE3 .. PICTURE5] [--background BACKGROUND | BACKGROUND] "
    "[--option 1|2] [--effect CODE[:VALUE]]";
inline constexpr const char* kGalleryOpenUsage =
    "open INDEX [--effect CODE[:VALUE]|--no-effect] [--mask MASK.png] [--recalculate]";
inline constexpr const char* kGalleryExportUsage = "export INDEX OUT.jpg [--strip]";
inline constexpr const char* kGalleryCheckUsage = "check [--files-only] [--repair] [--json]";

int runGalleryAdd(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runGalleryOpen(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runGalleryExport(ESImageDatabase& store, const std::vector<std::string>& arguments);
// Checks that every stored set is whole and that no file is left over; one line per set and per
// left-over file, then a summary line starting with "#". Exit 1 when anything is wrong.
int runGalleryCheck(ESImageDatabase& store, const std::vector<std::string>& arguments);

}  // namespace nembrix::cli
