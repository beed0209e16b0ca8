// Feeds arbitrary bytes to the metadata reader of JPEG headers and to the EXIF rewriter that
// carries a read block into a new picture.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/Log.h"
#include "imageio/PictureMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto quiet = [] {
        nembrix::setLogSink(std::make_shared<nembrix::QuietLogSink>());
        return true;
    }();
    (void)quiet;
    const auto metadata = nembrix::readJpegMetadata(data, size);
    // The bytes as a JPEG's EXIF block, and as a bare block (a PNG's eXIf chunk).
    nembrix::exifForWrittenPicture(metadata.exif, nembrix::ImageOrientationRight, 640, 480);
    const std::vector<uint8_t> bare(data, data + size);
    const auto rewritten =
        nembrix::exifForWrittenPicture(bare, nembrix::ImageOrientationLeft, 640, 480);
    // Every part read must fit in the bytes given, and the segments written must hold it.
    if (metadata.exif.size() > size || metadata.xmp.size() > size || metadata.icc.size() > size) {
        __builtin_trap();
    }
    const auto segments =
        nembrix::jpegMetadataSegments(metadata, nembrix::ImageOrientationUp, 640, 480);
    if (segments.empty() || rewritten.empty()) {
        __builtin_trap();
    }
    return 0;
}
