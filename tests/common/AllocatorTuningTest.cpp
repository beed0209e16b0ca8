#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

// The allocator tuned as the programs tune it at start; skipped where another allocator or the
// environment's settings decide instead.
class AllocatorTuning : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kAddressSanitizer) {
            GTEST_SKIP() << "the address sanitizer's allocator stands in for glibc's";
        }
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) {
            GTEST_SKIP() << "the environment chooses the allocator's settings";
        }
        tuneAllocatorForLargePictures();
    }
};
}  // namespace

// A picture-sized buffer comes from the heap and stays there when freed, so the next stage's
// buffer of the same size reuses those pages instead of mapping and faulting in new ones.
TEST_F(AllocatorTuning, AFreedPictureBufferStaysForTheNextOne) {
    constexpr size_t kPictureBytes = size_t(18) << 20;  // a 2000x1500 16-bit three-channel level
    const size_t mappedBefore = mallinfo2().hblkhd;
    auto* buffer = static_cast<char*>(std::malloc(kPictureBytes));
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 1, kPictureBytes);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the buffer got a mapping of its own";
    std::free(buffer);
    EXPECT_GE(mallinfo2().fordblks, kPictureBytes) << "the freed buffer went back to the kernel";
}

namespace {

// Whether the kernel gives transparent huge pages to regions that ask for them.
bool hugePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return text.find("[always]") != std::string::npos ||
           text.find("[madvise]") != std::string::npos;
}

// The flags of the mapping that holds `address` (the VmFlags line of /proc/self/smaps).
std::string mappingFlags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto where = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') < 30) {
            inside = where >= begin && where < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

}  // namespace

// Buffers larger than any mapping threshold (the descriptor extractor's 47 MB of tables) come from
// the heap too, and the heap asks for huge pages: one fault per 2 MiB instead of 512.
TEST_F(AllocatorTuning, LargeBuffersComeFromTheHeapOnHugePages) {
    constexpr size_t kTableBytes = size_t(47) << 20;
    const size_t mappedBefore = mallinfo2().hblkhd;
    auto* buffer = static_cast<char*>(std::malloc(kTableBytes));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the buffer got a mapping of its own";
    if (hugePagesOnRequest()) {
        EXPECT_TRUE(hugePageHeapPrepared());
        // Well inside the buffer: its first and last 2 MiB may share a region with other blocks.
        const std::string flags = mappingFlags(buffer + kTableBytes / 2);
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    }
    std::free(buffer);
}
