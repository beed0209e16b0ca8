#include "common/AllocatorTuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace nembrix {

namespace {

// glibc's largest allowed mapping threshold on 64-bit systems; larger buffers are always mapped
// unless mapping is turned off altogether.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 512 << 20;
// The heap grown once at the start and marked for huge pages: more than a 2000x1500 compose or
// a reopened set ever holds at a time (about 100 MB), in address space only until touched.
constexpr size_t kHugePageHeap = size_t(384) << 20;
constexpr uintptr_t kHugePageSize = uintptr_t(2) << 20;

std::atomic<bool> heapPrepared{false};

// Grows the heap by `bytes` (a block allocated and freed at once stays with the heap, below the
// trim threshold) and asks the kernel for transparent huge pages on it: each 2 MiB of it then
// costs one page fault instead of 512. The heap's pages are taken only when first touched.
bool prepareHugePageHeap(size_t bytes) {
    const auto begin = reinterpret_cast<uintptr_t>(sbrk(0));
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        return false;
    }
    std::free(block);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const uintptr_t last = end & ~(kHugePageSize - 1);
    if (last <= first) {
        return false;
    }
    return madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
}

}  // namespace

void tuneAllocatorForLargePictures() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) {
        return;
    }
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    // Every block from the heap, the largest ones too (the descriptor extractor's 47 MB of
    // tables): a mapping of its own would be faulted in 4 KiB at a time.
    mallopt(M_MMAP_MAX, 0);
    // Threads other than the main one (the work queues, OpenCV's) would otherwise get arenas of
    // their own: heaps mapped apart from the prepared one, faulted in 4 KiB at a time and given
    // back when their top is free, so a picture-sized buffer made on a worker cost thousands of
    // faults each time. One arena keeps them on the huge-page heap; per-thread caches still
    // serve the small blocks without taking its lock.
    mallopt(M_ARENA_MAX, 1);
    if (!heapPrepared) {
        heapPrepared = prepareHugePageHeap(kHugePageHeap);
    }
}

bool hugePageHeapPrepared() {
    return heapPrepared;
}

void releaseFreeHeapPages() {
    // With the prepared heap, large blocks reuse its free pages: giving them back would only
    // cost new faults, and the heap would shrink below its huge-page part.
    if (!heapPrepared) {
        malloc_trim(0);
    }
}

void returnFreeMemoryToSystem() {
    malloc_trim(0);
}

}  // namespace nembrix
