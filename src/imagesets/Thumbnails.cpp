/*
 * Makes grid thumbnails and finds the files to show for a stored set. loadThumbnail prefers the
 * set's thumbnail file and otherwise goes through generateThumbnailFor and makeThumbnail, which
 * scale, crop and turn the final picture. The name functions only look up paths through the store,
 * and thumbnailCacheKey turns such a path into a key.
 */
#include "imagesets/Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {

namespace {

// Scales `stored` so that it covers `target` and cuts the centre out.
cv::Mat coverAndCrop(const cv::Mat& stored, cv::Size target) {
    // The larger ratio makes both sides reach the target. A stored 4000 by 3000 for 290 by 222
    // gives 0.0725 and 0.074; 0.074 scales it to 296 by 222, and 3 columns are cut from each side.
    // The stored picture must not be empty, which makeThumbnail checks first.
    const double ratio = std::max(static_cast<double>(target.width) / stored.cols,
                                  static_cast<double>(target.height) / stored.rows);
    // One side matches the target exactly; rounding must never leave the other short of it.
    const cv::Size scaled(
        std::max(target.width, static_cast<int>(std::lround(stored.cols * ratio))),
        std::max(target.height, static_cast<int>(std::lround(stored.rows * ratio))));
    cv::Mat resized;
    // Area averaging when shrinking keeps fine detail from aliasing; cubic when enlarging.
    const int interpolation = ratio < 1 ? cv::INTER_AREA : cv::INTER_CUBIC;
    cv::resize(stored, resized, scaled, 0, 0, interpolation);
    const int x = static_cast<int>(std::lround((scaled.width - target.width) * 0.5));
    const int y = static_cast<int>(std::lround((scaled.height - target.height) * 0.5));
    // The cut-out alone is a view into the whole resized buffer; the clone owns just its own
    // pixels and lets the rest go.
    return resized(cv::Rect(x, y, target.width, target.height)).clone();
}

bool fileKindExists(const ESImageDatabaseItem& item, int kind) {
    const auto path = item.fileNameFor(kind);
    return path && fileExists(*path);
}

int thumbnailKind(bool landscape) {
    return landscape ? kLandscapeThumbnailFile : kPortraitThumbnailFile;
}

}  // namespace

Picture makeThumbnail(const Picture& picture, bool isLandscape, const ThumbnailMetrics& metrics) {
    if (picture.empty()) {
        return {};
    }
    cv::Size target = metrics.thumbnailPixelSize(isLandscape);
    // The stored pixels are turned only at the end, so a quarter-turned picture is cut to the
    // exchanged size first.
    if (areCoordinatesSwapped(picture.imageOrientation())) {
        // For a 290 by 222 thumbnail the stored pixels are cut to 222 by 290, and upright() then
        // turns them into 290 by 222.
        std::swap(target.width, target.height);
    }
    const cv::Mat cropped = coverAndCrop(picture.pixels(), target);
    const Picture upright =
        Picture(cropped, picture.imageOrientation(), 1.0, picture.hasAlpha()).upright();
    return upright.withScale(metrics.scale());
}

std::optional<Picture> generateThumbnailFor(const Picture& picture,
                                            const std::optional<std::string>& path,
                                            bool isLandscape, const ThumbnailMetrics& metrics) {
    if (picture.empty()) {
        return std::nullopt;
    }
    Picture thumbnail = makeThumbnail(picture, isLandscape, metrics);
    if (path && !writeJpegFile(*path, thumbnail)) {
        ESLog("Could not write thumbnail %s", path->c_str());
    }
    return thumbnail;
}

std::optional<std::string> getThumbnailName(int index, bool landscape, ESImageDatabase& store) {
    const auto item = store.getImageAt(index);
    if (!item) {
        return std::nullopt;
    }
    // The path is returned whether or not the file exists.
    return item->fileNameFor(thumbnailKind(landscape));
}

std::optional<std::string> getAlternativeThumbnailName(int index, bool landscape,
                                                       ESImageDatabase& store) {
    const auto item = store.getImageAt(index);
    if (!item) {
        return std::nullopt;
    }
    // The order is the preference. The constants are written as int so that all list elements have
    // one type, which the loop needs to deduce the list.
    for (const int kind :
         {thumbnailKind(landscape), int{kFinalPictureFile}, int{kFirstCaptureFile}}) {
        if (fileKindExists(*item, kind)) {
            return item->fileNameFor(kind);
        }
    }
    return std::nullopt;
}

// The key is a path, so it changes when a thumbnail file first appears beside the final picture
// but not when that file is overwritten. Sets with none of the three files share one key.
std::string thumbnailCacheKey(int index, bool landscape, ESImageDatabase& store) {
    return getAlternativeThumbnailName(index, landscape, store).value_or("dummy");
}

std::optional<Picture> loadThumbnail(int index, bool landscape, ESImageDatabase& store,
                                     const ThumbnailMetrics& metrics) {
    const auto item = store.getImageAt(index);
    if (!item) {
        return std::nullopt;
    }
    const std::string thumbnailPath = *item->fileNameFor(thumbnailKind(landscape));
    if (fileExists(thumbnailPath)) {
        if (auto thumbnail = readJpegFile(thumbnailPath)) {
            // A file that cannot be decoded or has another size is not an error: control falls
            // through and the thumbnail is made anew.
            if (metrics.isCurrentThumbnailSize({thumbnail->pixelWidth(), thumbnail->pixelHeight()},
                                               landscape)) {
                return thumbnail->withScale(metrics.scale());
            }
        }
    }
    // Only the final picture can replace a thumbnail here. A set with just its first capture
    // yields nullopt, although getAlternativeThumbnailName would name that capture.
    const std::string finalPath = *item->fileNameFor(kFinalPictureFile);
    if (!fileExists(finalPath)) {
        return std::nullopt;
    }
    const auto finalPicture = readJpegFile(finalPath);
    if (!finalPicture) {
        return std::nullopt;
    }
    return generateThumbnailFor(*finalPicture, thumbnailPath, landscape, metrics);
}

}  // namespace nembrix
