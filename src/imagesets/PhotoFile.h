#pragma once

#include <optional>
#include <string>

namespace nembrix {

// What the photo browser needs to show one stored set: the picture file to load, or none when
// the set has no picture on disk. The browser's photo object is made from it.
struct PhotoFile {
    std::optional<std::string> path;

    bool hasPath() const { return path.has_value(); }
};

}  // namespace nembrix
