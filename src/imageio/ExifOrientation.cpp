/*
 * Finds the EXIF segment of a JPEG held in memory, lets libexif parse it and translates the
 * orientation tag of its first directory. The result starts as "Up" without a problem, and every
 * early return hands it back, with a reason where something was wrong, so the caller has a usable
 * orientation either way.
 */
#include "imageio/ExifOrientation.h"

#include <libexif/exif-data.h>
#include <libexif/exif-log.h>

#include <cstdlib>
#include <memory>

#include "imageio/JpegMarkers.h"

namespace nembrix {

namespace {

struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
struct ExifLogDeleter {
    void operator()(ExifLog* log) const { exif_log_unref(log); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

// libexif reports damage through its log rather than its return values.
void noteCorruption(ExifLog*, ExifLogCode code, const char*, const char*, va_list, void* flag) {
    if (code == EXIF_LOG_CODE_CORRUPT_DATA) {
        *static_cast<bool*>(flag) = true;
    }
}

}  // namespace

ExifOrientationResult readExifOrientation(const uint8_t* data, size_t size) {
    ExifOrientationResult result;
    const auto segment = findExifSegment(data, size);
    if (!segment) {
        return result;
    }
    // Declared before the log, which keeps its address, so that it is destroyed after it.
    bool corrupt = false;
    std::unique_ptr<ExifLog, ExifLogDeleter> log(exif_log_new());
    ExifDataPtr exif(exif_data_new());
    if (!exif || !log) {
        result.problem = "out of memory reading EXIF";
        return result;
    }
    exif_log_set_func(log.get(), noteCorruption, &corrupt);
    // Attached before loading, because damage is reported during the parsing.
    exif_data_log(exif.get(), log.get());
    exif_data_load_data(exif.get(), data + segment->payloadOffset,
                        static_cast<unsigned int>(segment->payloadSize));
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry) {
        // Damage counts only when the tag is missing; a tag that can be read is used even if other
        // parts are corrupt.
        if (corrupt) {
            result.problem = "corrupt EXIF block";
        }
        return result;
    }
    // exif_get_short() reads two bytes unchecked, so they have to be there.
    if (entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data ||
        entry->size < 2) {
        result.problem = "malformed EXIF orientation tag";
        return result;
    }
    // The block names its own byte order: the bytes 00 06 are 6 in big-endian order but 1536 in
    // little-endian.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    const ImageOrientation orientation = imageOrientationFromExif(value);
    if (orientation < 0) {
        result.problem = "EXIF orientation " + std::to_string(value) + " outside 1..8";
        return result;
    }
    result.orientation = orientation;
    return result;
}

}  // namespace nembrix
