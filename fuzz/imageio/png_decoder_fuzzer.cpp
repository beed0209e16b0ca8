// Feeds arbitrary bytes to the PNG decoder (libpng with our error handling around it).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/Log.h"
#include "imageio/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto quiet = [] {
        nembrix::setLogSink(std::make_shared<nembrix::QuietLogSink>());
        return true;
    }();
    (void)quiet;
    // A small pixel limit keeps each run fast while still exercising the refusal path.
    const auto picture = nembrix::decodePng(nembrix::Bytes(data, data + size), "fuzz", 1u << 20);
    if (picture) {
        // Every decoded picture must be whole and either grey or red, green, blue, alpha.
        if (picture->empty() || (picture->pixels().channels() != 4 && !picture->isGrey())) {
            __builtin_trap();
        }
    }
    return 0;
}
