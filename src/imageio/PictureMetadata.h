#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ImageOrientation.h"

namespace nembrix {

// What a photo says about itself beside its pixels: the EXIF block (camera, date, place, author),
// the XMP packet and the colour profile. Pictures made from a photo carry its metadata on, so a
// photo library files the result where the original was taken and shows its colours right.
struct PictureMetadata {
    std::vector<uint8_t> exif;  // TIFF structure, without the "Exif\0\0" lead
    std::string xmp;            // the XMP packet, as text
    std::vector<uint8_t> icc;   // the ICC profile, whole

    bool empty() const { return exif.empty() && xmp.empty() && icc.empty(); }
};

// The metadata of a JPEG: its EXIF block, its XMP packet and its ICC profile (joined from its
// numbered chunks; left out when a chunk is missing or repeated). Parts that are absent or
// malformed are empty.
PictureMetadata readJpegMetadata(const uint8_t* data, size_t size);

// The EXIF block (without lead) for a picture written from one that carried `exif`: the
// orientation tag says `orientation`, the pixel size tags say width x height, the thumbnail is
// dropped (it would show the original) and the software tag names this program. A block that
// cannot be parsed gives one carrying only these tags.
std::vector<uint8_t> exifForWrittenPicture(const std::vector<uint8_t>& exif,
                                           ImageOrientation orientation, int width, int height);

// The JPEG segments (marker and length included) carrying `metadata` for a picture of the given
// orientation and size: EXIF (always, so the orientation is told), XMP and ICC when present.
// A packet too large for its segment is left out with a log line.
std::vector<uint8_t> jpegMetadataSegments(const PictureMetadata& metadata,
                                          ImageOrientation orientation, int width, int height);

}  // namespace nembrix
