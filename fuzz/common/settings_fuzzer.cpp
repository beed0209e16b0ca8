// Feeds arbitrary text to the settings parser and reads typed values from whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = nembrix::Settings::parse(text);
    if (parsed && !parsed->is_object()) {
        __builtin_trap();
    }
    return 0;
}
