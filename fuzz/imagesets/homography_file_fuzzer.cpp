// Feeds arbitrary bytes to the homography file reader; whatever it accepts must encode back to the
// same bytes, as a set of two and as a list of two to five pictures.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagesets/HomographyFile.h"

namespace {

void expectSameBytes(const std::vector<uint8_t>& bytes, const uint8_t* data, size_t size) {
    if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto homographies = nembrix::decodeHomographies(data, size)) {
        expectSameBytes(nembrix::encodeHomographies(*homographies), data, size);
    }
    if (const auto list = nembrix::decodeHomographyList(data, size)) {
        expectSameBytes(nembrix::encodeHomographyList(*list), data, size);
    }
    return 0;
}
