#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "common/AllocatorTuning.h"

using namespace nembrix;

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
}  // namespace

// A picture-sized buffer comes from the heap and stays there when freed, so the next stage's
// buffer of the same size reuses those pages instead of mapping and faulting in new ones.
TEST(AllocatorTuning, AFreedPictureBufferStaysForTheNextOne) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer's allocator stands in for glibc's";
    }
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) {
        GTEST_SKIP() << "the environment chooses the allocator's settings";
    }
    tuneAllocatorForLargePictures();
    constexpr size_t kPictureBytes = size_t(18) << 20;  // a 2000x1500 16-bit three-channel level
    const size_t mappedBefore = mallinfo2().hblkhd;
    auto* buffer = static_cast<char*>(std::malloc(kPictureBytes));
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 1, kPictureBytes);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the buffer got a mapping of its own";
    std::free(buffer);
    EXPECT_GE(mallinfo2().fordblks, kPictureBytes) << "the freed buffer went back to the kernel";
}
