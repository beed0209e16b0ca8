// Feeds arbitrary bytes to the effect file reader, checks that what it accepts is usable and
// survives a write and a second read unchanged, and filters a tiny picture with the result.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/ESEffectsQueue.h"
#include "effects/EffectCatalogue.h"
#include "effects/EffectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nembrix;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entries = parseEffectFile(text);
    for (const auto& entry : entries) {
        if (catalogueEntryForStoredName(entry.name) == nullptr || !std::isfinite(entry.value)) {
            __builtin_trap();
        }
    }
    const auto again = parseEffectFile(serializeEffectFile(entries));
    if (again.size() != entries.size()) {
        __builtin_trap();
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (again[i].name != entries[i].name || again[i].value != entries[i].value) {
            __builtin_trap();
        }
    }

    ESEffectsQueue queue;
    queue.loadQueueFromText(text);
    if (queue.itemCount() != entries.size()) {
        __builtin_trap();
    }
    static const Picture picture = [] {
        cv::Mat pixels(3, 5, CV_8UC4);
        cv::randu(pixels, 0, 256);
        return Picture(pixels, ImageOrientationLeft, 2.0, true);
    }();
    const Picture out = queue.processImage(picture);
    if (out.pixelWidth() != 5 || out.pixelHeight() != 3 ||
        out.imageOrientation() != ImageOrientationLeft) {
        __builtin_trap();
    }
    return 0;
}
