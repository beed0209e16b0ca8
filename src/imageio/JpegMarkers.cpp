#include "imageio/JpegMarkers.h"

#include <cstring>

namespace nembrix {

std::optional<JpegSegment> findExifSegment(const uint8_t* data, size_t size) {
    std::optional<JpegSegment> found;
    forEachJpegSegment(data, size, [&](const JpegSegment& segment) {
        if (segment.marker == 0xE1 && segment.payloadSize >= 6 &&
            std::memcmp(data + segment.payloadOffset, "Exif\0\0", 6) == 0) {
            found = segment;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace nembrix
