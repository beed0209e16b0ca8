#pragma once

namespace nembrix {

// Makes the C allocator keep freed large buffers for reuse and serve them from huge pages. By
// default glibc serves every allocation above a moving threshold (128 KiB at first) with its own
// mapping and gives it back to the kernel when freed, so a picture-sized buffer allocated again
// after a free is faulted in page by page once more. Pictures here are a few to 18 MB and come
// and go stage after stage; with mapping turned off and the trim threshold raised, every buffer
// comes from the heap and freed memory stays there (up to 512 MiB) for the next stage. The heap
// is grown once by 384 MiB of address space marked for transparent huge pages (madvise), so the
// pages a buffer first touches come 2 MiB at a time. Every thread allocates from that one heap
// (one arena). Call once at the start of main, before other
// threads exist. Does nothing when GLIBC_TUNABLES sets malloc options, so the defaults can still
// be measured.
void tuneAllocatorForLargePictures();

// Whether tuneAllocatorForLargePictures prepared the huge-page heap.
bool hugePageHeapPrepared();

// Gives the heap's free pages back to the kernel, for the moment before a buffer larger than the
// mapping threshold is made: it gets a mapping of its own and cannot reuse those pages, which
// would otherwise stay resident beside it. Does nothing once the huge-page heap is prepared,
// where large buffers come from the heap and reuse them.
void releaseFreeHeapPages();

// Gives every free page of every heap back to the kernel, the prepared huge-page heap's too: for
// a long-lived process (the application) once a large job is over, so what the job freed does not
// stay resident while the person looks at the result. The next job faults its pages in again.
void returnFreeMemoryToSystem();

}  // namespace nembrix
