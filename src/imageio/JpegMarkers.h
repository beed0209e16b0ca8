#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace nembrix {

// A segment of a JPEG header: marker byte (0xE1 for APP1, ...) and where its payload lies.
struct JpegSegment {
    uint8_t marker = 0;
    size_t payloadOffset = 0;  // first byte after the two length bytes
    size_t payloadSize = 0;
};

// Walks the header segments from the start-of-image marker up to the start of scan and calls
// `visit` for each; stops early when `visit` returns false. False when the bytes are not a
// well-formed JPEG header (no start-of-image marker, a length running past the end, no scan).
template <typename Visitor>
bool forEachJpegSegment(const uint8_t* data, size_t size, Visitor&& visit) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return false;
    }
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) {
            return false;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA) {  // start of scan: the header ends here
            return true;
        }
        const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) {
            return false;
        }
        if (!visit(JpegSegment{marker, pos + 4, length - 2})) {
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

// Where the EXIF block (APP1 starting with "Exif\0\0") lies, if the header has one.
std::optional<JpegSegment> findExifSegment(const uint8_t* data, size_t size);

// How many scans (start-of-scan markers) the file holds, walking the segments and skipping each
// scan's entropy-coded data (stuffed 0xFF 0x00 bytes, restart markers); stops at the end of the
// image or of the bytes, or at a segment length running past the end.
size_t countJpegScans(const uint8_t* data, size_t size);

}  // namespace nembrix
