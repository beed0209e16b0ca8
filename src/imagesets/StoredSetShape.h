#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imagesets/ESImageDatabaseItem.h"

namespace nembrix {

// How many subject pictures a stored set has, read from its files: the store's row does not say.
// Three witnesses count: the homography file's length (288 bytes for two pictures, 144 more per
// further picture), picture 2 stored as "2m.jpg" (sets of more than two) and the further captures
// "<k>.jpg" present from k = 3 on. They agree for every set this program saves; where they do not,
// the larger count is the set's, so that no picture is ever left out of it, and the disagreement is
// a problem to report (never a reason to delete).
struct StoredSetShape {
    int appearances = 2;
    // The pictures the homography file is for; nullopt when it is missing or of no valid length.
    std::optional<int> homographyPictures;
    // Whether the stored homographies cover every picture (and may be used as they are).
    bool homographiesUsable = false;
    // What does not fit, in a user's words; empty when the family is consistent.
    std::vector<std::string> problems;
};

StoredSetShape inspectStoredSet(const ESImageDatabaseItem& item);

// Every member file a set of five has beyond those of a set of two ("2m.jpg", then pictures 3..5,
// each kind), for deleting a set or taking back a failed save.
std::vector<std::string> allAppearanceFiles(const std::string& pathBase);

}  // namespace nembrix
