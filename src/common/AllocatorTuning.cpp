#include "common/AllocatorTuning.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace nembrix {

namespace {

// glibc's largest allowed mapping threshold on 64-bit systems; larger buffers are always mapped.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 512 << 20;

}  // namespace

void tuneAllocatorForLargePictures() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) {
        return;
    }
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

void releaseFreeHeapPages() {
    malloc_trim(0);
}

}  // namespace nembrix
