#pragma once

namespace nembrix {

// Makes the C allocator keep freed large buffers for reuse. By default glibc serves every
// allocation above a moving threshold (128 KiB at first) with its own mapping and gives it back to
// the kernel when freed, so a picture-sized buffer allocated again after a free is faulted in page
// by page once more. Pictures here are a few to 18 MB and come and go stage after stage; with the
// thresholds raised, buffers up to 32 MiB come from the heap and freed memory stays there (up to
// 512 MiB) for the next stage. Call once at the start of main, before other threads exist. Does
// nothing when GLIBC_TUNABLES sets malloc options, so the defaults can still be measured.
void tuneAllocatorForLargePictures();

// Gives the heap's free pages back to the kernel. For the moment before a buffer larger than the
// mapping threshold is made: it gets a mapping of its own and cannot reuse those pages, which
// would otherwise stay resident beside it.
void releaseFreeHeapPages();

}  // namespace nembrix
