// Feeds arbitrary bytes to the homography file reader; whatever it accepts must encode back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagesets/HomographyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto homographies = nembrix::decodeHomographies(data, size);
    if (homographies) {
        const auto bytes = nembrix::encodeHomographies(*homographies);
        if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
