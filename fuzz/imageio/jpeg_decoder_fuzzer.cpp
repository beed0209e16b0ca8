// Feeds arbitrary bytes to the JPEG decoder and the EXIF orientation reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/Log.h"
#include "imageio/ExifOrientation.h"
#include "imageio/JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto quiet = [] {
        nembrix::setLogSink(std::make_shared<nembrix::QuietLogSink>());
        return true;
    }();
    (void)quiet;
    // A small pixel limit keeps each run fast while still exercising the refusal path.
    const auto picture = nembrix::decodeJpeg(data, size, "fuzz", 1u << 20);
    if (picture) {
        // Every decoded picture must be whole and in one of the two layouts.
        if (picture->empty() || (picture->pixels().channels() != 4 && !picture->isGrey())) {
            __builtin_trap();
        }
    }
    nembrix::readExifOrientation(data, size);
    return 0;
}
