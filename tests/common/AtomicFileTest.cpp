/*
 * Exercises writeFileAtomically and readFileBytes on real files, with each test working in its own
 * TempDir. Writes are judged by what is left behind: the bytes read back, the permissions, and a
 * listing of the folder, which would reveal a stray temporary file after success or failure. Reads
 * are judged by the empty optional they return when the whole file can't be delivered.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "common/AtomicFile.h"
#include "test_support/TempDir.h"

using namespace nembrix;

TEST(AtomicFile, ReplacesContentWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.path("file.bin");
    ASSERT_TRUE(writeFileAtomically(path, std::string("first version, longer")));
    // Shorter than the first text (6 bytes against 21), so an overwrite in place without
    // truncation would leave a tail of the old content.
    ASSERT_TRUE(writeFileAtomically(path, std::string("second")));
    const auto bytes = readFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second");
    EXPECT_EQ(dir.fileNames(), std::vector<std::string>{"file.bin"});
}

TEST(AtomicFile, FailureLeavesTheOldFileAlone) {
    TempDir dir;
    // Writing into a missing folder fails before anything is touched.
    EXPECT_FALSE(writeFileAtomically(dir.path("missing/file.bin"), std::string("x")));
    // A directory in the way of the rename: the write fails and the directory survives.
    std::filesystem::create_directory(dir.path("taken"));
    // Gives the directory some content, so the check below shows that it was kept, not removed and
    // made anew.
    std::filesystem::create_directory(dir.path("taken/inside"));
    EXPECT_FALSE(writeFileAtomically(dir.path("taken"), std::string("x")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("taken/inside")));
    EXPECT_EQ(dir.fileNames(), std::vector<std::string>{"taken"});
}

TEST(AtomicFile, WithoutReplaceAnExistingFileIsKeptAndModeIsApplied) {
    TempDir dir;
    const std::string path = dir.path("private.json");
    const AtomicWriteOptions once{.replace = false, .mode = 0600};
    ASSERT_TRUE(writeFileAtomically(path, std::string("first"), once));
    // Cleared so that the EEXIST below can only come from the refused second write.
    errno = 0;
    EXPECT_FALSE(writeFileAtomically(path, std::string("second"), once));
    EXPECT_EQ(errno, EEXIST);
    const auto bytes = readFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "first");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(dir.fileNames(), std::vector<std::string>{"private.json"});
}

TEST(AtomicFile, ReadRefusesMissingDirectoriesAndOversizedFiles) {
    TempDir dir;
    EXPECT_FALSE(readFileBytes(dir.path("none")));
    EXPECT_FALSE(readFileBytes(dir.path("")));
    ASSERT_TRUE(writeFileAtomically(dir.path("ten"), std::string(10, 'a')));
    // The limit is inclusive: a 10-byte file is refused at 9 and read at 10.
    EXPECT_FALSE(readFileBytes(dir.path("ten"), 9));
    EXPECT_EQ(readFileBytes(dir.path("ten"), 10)->size(), 10u);
}

TEST(AtomicFile, AReadShorterThanTheFileIsAFailure) {
    // Kernel attribute files announce a size of a page and hold a few bytes: the read ends short.
    const std::string shortFile = "/sys/devices/system/cpu/online";
    std::error_code error;
    // On failure file_size returns the largest uintmax_t value, which passes the size test, so the
    // error code has to be checked as well.
    if (std::filesystem::file_size(shortFile, error) <= 16 || error) {
        GTEST_SKIP() << "no file here whose read ends before its size";
    }
    EXPECT_EQ(readFileBytes(shortFile), std::nullopt);
}
