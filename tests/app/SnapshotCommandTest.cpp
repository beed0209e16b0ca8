#include <gtest/gtest.h>

#include <sstream>

#include "imageio/PngCodec.h"
#include "test_support/RunCommand.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {
std::vector<std::string> listedSnapshots(const TempDir& dir) {
    auto outcome = runCommand(NEMBRIX_APP_PATH, {"--snapshot", "list"}, dir.root());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    std::vector<std::string> names;
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}
}  // namespace

// Every named state comes out at the phone's pixel size: 640x1136, or 1136x640 when turned.
TEST(SnapshotCommandTest, EveryListedStateIsDrawnAtThePhonesSize) {
    TempDir dir;
    auto names = listedSnapshots(dir);
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::string out = dir.path(name + ".png");
        auto outcome =
            runCommand(NEMBRIX_APP_PATH, {"--snapshot", name, out}, dir.root(),
                       {"NEMBRIX_HOME=" + dir.path("home"), "XDG_STATE_HOME=" + dir.path("state"),
                        // The leak checker of a sanitized build would list its
                        // suppressions on stderr.
                        "LSAN_OPTIONS=print_suppressions=0"});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        // The system log goes to its file, not to the terminal.
        EXPECT_EQ(outcome.errors, "");
        auto png = readPngFile(out);
        ASSERT_TRUE(png);
        bool landscape = name.find("landscape") != std::string::npos;
        EXPECT_EQ(png->pixels().cols, landscape ? 1136 : 640);
        EXPECT_EQ(png->pixels().rows, landscape ? 640 : 1136);
    }
}

TEST(SnapshotCommandTest, UnknownNameIsAUsageError) {
    TempDir dir;
    auto outcome = runCommand(NEMBRIX_APP_PATH, {"--snapshot", "no-such-state", dir.path("x.png")},
                              dir.root());
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.errors.find("no-such-state"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.png")));
}
