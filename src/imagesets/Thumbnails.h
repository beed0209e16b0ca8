#pragma once

#include <optional>
#include <string>

#include "imagesets/ThumbnailMetrics.h"
#include "imageio/Picture.h"

namespace nembrix {

class ESImageDatabase;

// The thumbnail of a picture for the portrait or the landscape grid: the stored pixels scaled
// uniformly so that they cover the thumbnail's pixel size (ThumbnailMetrics::thumbnailPixelSize),
// the centre cut out, and the result turned upright. It carries the screen's scale. Empty for an
// empty picture.
Picture makeThumbnail(const Picture& picture, bool isLandscape,
                      const ThumbnailMetrics& metrics = ThumbnailMetrics::shared());

// makeThumbnail, and when `path` is given the thumbnail is also written there as a JPEG
// (replacing any file atomically). nullopt for an empty picture. A thumbnail that cannot be
// written is still returned (with a log line): the next display tries again.
std::optional<Picture> generateThumbnailFor(
    const Picture& picture, const std::optional<std::string>& path, bool isLandscape,
    const ThumbnailMetrics& metrics = ThumbnailMetrics::shared());

// The path of the landscape or portrait thumbnail of the set at `index`; nullopt without a set.
std::optional<std::string> getThumbnailName(int index, bool landscape, ESImageDatabase& store);

// The first existing file of: the set's thumbnail of that orientation, its final picture, its
// first capture. nullopt when none exists.
std::optional<std::string> getAlternativeThumbnailName(int index, bool landscape,
                                                       ESImageDatabase& store);

// What the grid keys its cached picture of the set by: getAlternativeThumbnailName, or "dummy".
std::string thumbnailCacheKey(int index, bool landscape, ESImageDatabase& store);

// The picture the grid shows for the set at `index`: its thumbnail file when that has the size
// of the current screen, else a new thumbnail made from the final picture and written over the
// thumbnail file. nullopt when neither can be read (the grid then shows an empty frame).
std::optional<Picture> loadThumbnail(int index, bool landscape, ESImageDatabase& store,
                                     const ThumbnailMetrics& metrics = ThumbnailMetrics::shared());

}  // namespace nembrix
