/*
 * Finds things in a JPEG by stepping from marker to marker, without decoding pixels. The EXIF
 * search uses the header walk of forEachJpegSegment() and so ends at the first start of scan,
 * while the scan count does its own walk because it has to go on past that point.
 */
#include "imageio/JpegMarkers.h"

#include <cstring>

namespace nembrix {

std::optional<JpegSegment> findExifSegment(const uint8_t* data, size_t size) {
    std::optional<JpegSegment> found;
    forEachJpegSegment(data, size, [&](const JpegSegment& segment) {
        if (segment.marker == 0xE1 && segment.payloadSize >= 6 &&
            std::memcmp(data + segment.payloadOffset, "Exif\0\0", 6) == 0) {
            found = segment;
            // Ends the walk, so the first EXIF block wins when a header holds several.
            return false;
        }
        return true;
    });
    return found;
}

size_t countJpegScans(const uint8_t* data, size_t size) {
    constexpr uint8_t kStartOfScan = 0xDA, kEndOfImage = 0xD9;
    const auto isRestart = [](uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; };
    size_t scans = 0;
    size_t pos = 2;  // after the start-of-image marker
    while (pos + 2 <= size) {
        if (data[pos] != 0xFF) {
            ++pos;  // stray byte between segments
            continue;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == kEndOfImage) {
            break;
        }
        if (isRestart(marker) || marker == 0x00) {
            pos += 2;
            continue;
        }
        if (pos + 4 > size) {
            break;
        }
        // The length counts its own two bytes but not the marker: bytes 00 04 here mean two
        // payload bytes and the next marker at pos + 6.
        const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) {
            break;
        }
        pos += 2 + length;
        if (marker != kStartOfScan) {
            continue;
        }
        ++scans;
        // The entropy-coded data runs to the next marker other than a stuffed byte or a restart.
        while (pos + 1 < size) {
            // The last byte is left out of the search so that data[pos + 1] below stays inside the
            // buffer.
            const void* next = std::memchr(data + pos, 0xFF, size - pos - 1);
            if (next == nullptr) {
                return scans;
            }
            pos = static_cast<size_t>(static_cast<const uint8_t*>(next) - data);
            const uint8_t following = data[pos + 1];
            if (following == 0x00 || isRestart(following) || following == 0xFF) {
                // A second 0xFF may itself begin a marker, so only one byte is skipped then.
                pos += following == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return scans;
}

}  // namespace nembrix
