#pragma once

#include <string>
#include <vector>

namespace nembrix {
class ESImageDatabase;
}

namespace nembrix::cli {

// `gallery add`, `gallery open` and `gallery export`: sets made and reopened through the image
// set, the way the application does it.
int runGalleryAdd(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runGalleryOpen(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runGalleryExport(ESImageDatabase& store, const std::vector<std::string>& arguments);

}  // namespace nembrix::cli
