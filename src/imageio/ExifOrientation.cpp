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
    bool corrupt = false;
    std::unique_ptr<ExifLog, ExifLogDeleter> log(exif_log_new());
    ExifDataPtr exif(exif_data_new());
    if (!exif || !log) {
        result.problem = "out of memory reading EXIF";
        return result;
    }
    exif_log_set_func(log.get(), noteCorruption, &corrupt);
    exif_data_log(exif.get(), log.get());
    exif_data_load_data(exif.get(), data + segment->payloadOffset,
                        static_cast<unsigned int>(segment->payloadSize));
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry) {
        if (corrupt) {
            result.problem = "corrupt EXIF block";
        }
        return result;
    }
    if (entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data ||
        entry->size < 2) {
        result.problem = "malformed EXIF orientation tag";
        return result;
    }
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    const ImageOrientation orientation = imageOrientationFromExif(value);
    if (orientation < 0) {
        result.problem = "EXIF orientation " + std::to_string(value) + " outside 1..8";
        return result;
    }
    result.orientation = orientation;
    return result;
}

std::vector<uint8_t> makeExifSegment(ImageOrientation orientation) {
    ExifDataPtr exif(exif_data_new());
    if (!exif) {
        return {};
    }
    exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    if (!entry) {
        return {};
    }
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL,
                   static_cast<ExifShort>(exifFromImageOrientation(orientation)));
    exif_entry_unref(entry);

    unsigned char* payload = nullptr;
    unsigned int payloadSize = 0;
    exif_data_save_data(exif.get(), &payload, &payloadSize);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(payload, &std::free);
    if (!payload || payloadSize == 0 || payloadSize > 0xFFFF - 2) {
        return {};
    }
    std::vector<uint8_t> segment;
    segment.reserve(payloadSize + 4);
    const unsigned length = payloadSize + 2;
    segment.push_back(0xFF);
    segment.push_back(0xE1);
    segment.push_back(static_cast<uint8_t>(length >> 8));
    segment.push_back(static_cast<uint8_t>(length & 0xFF));
    segment.insert(segment.end(), payload, payload + payloadSize);
    return segment;
}

}  // namespace nembrix
