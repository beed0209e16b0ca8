// `nembrix batch`: many sets in one run, past a set that fails, summed up at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"

namespace nembrix {
namespace {

// Runs the batch command over three folders of scene pictures that SetUp writes anew for each
// test; the 2.jpg in b-broken is cut to 300 bytes, so that set can't be composed. One test passes
// the whole folder and follows the failure through exit code, photos, messages and JSON lines. The
// other writes a list file among the sets, naming just the two good ones, and expects a clean
// exit.
class Batch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path("sets/a-good"));
        std::filesystem::create_directories(dir.path("sets/b-broken"));
        std::filesystem::create_directories(dir.path("sets/c-good"));
        ASSERT_TRUE(writeScenePictures(dir, {200, 150}, ImageOrientationUp, "sets/a-good/"));
        ASSERT_TRUE(writeScenePictures(dir, {200, 150}, ImageOrientationUp, "sets/c-good/"));
        ASSERT_TRUE(writeScenePictures(dir, {200, 150}, ImageOrientationUp, "sets/b-broken/"));
        // The broken set's second picture is cut short.
        std::filesystem::resize_file(dir.path("sets/b-broken/2.jpg"), 300);
    }
    TempDir dir;
};

TEST_F(Batch, AFolderOfSetsGoesOnPastAFailureAndSaysSo) {
    const auto outcome =
        runNembrix(dir, {"batch", dir.path("sets"), "-o", dir.path("photos"), "--json"});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors;
    EXPECT_TRUE(std::filesystem::exists(dir.path("photos/a-good.jpg")));
    EXPECT_TRUE(std::filesystem::exists(dir.path("photos/c-good.jpg")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("photos/b-broken.jpg")));
    EXPECT_NE(outcome.errors.find("b-broken/2.jpg"), std::string::npos) << outcome.errors;
    // One object per composed set, then the sum.
    const auto lines = outputLines(outcome.output);
    // The size is asserted because the lines are indexed below. Three sets give three lines here:
    // a-good, c-good and the sum, with none for b-broken.
    ASSERT_EQ(lines.size(), 3u) << outcome.output;
    EXPECT_EQ(nlohmann::json::parse(lines[0])["photo"]["path"], dir.path("photos/a-good.jpg"));
    EXPECT_GT(nlohmann::json::parse(lines[1])["photo"]["bytes"].get<long long>(), 1000);
    const auto sum = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(sum["sets"], 3);
    EXPECT_EQ(sum["composed"], 2);
    ASSERT_EQ(sum["failed"].size(), 1u);
    EXPECT_EQ(sum["failed"][0]["set"], "b-broken");
    // The set keeps the code of its own failure, 3 for a picture that can't be read, while the
    // whole run exits with 1.
    EXPECT_EQ(sum["failed"][0]["exit_code"], 3);
}

TEST_F(Batch, AListFileNamesItsPhotosAndAllComposedExitsZero) {
    std::ofstream list(dir.path("sets/list.txt"));
    list << "# two sets, paths relative to this file\n"
         << "a-good/1.jpg a-good/2.jpg --background a-good/back.jpg -o first.png\n"
         << "\n"
         << "c-good/1.jpg c-good/2.jpg c-good/back.jpg\n";
    // Closing flushes the text to disk before the command reads it.
    list.close();
    const auto outcome = runNembrix(
        dir, {"batch", dir.path("sets/list.txt"), "-o", dir.path("photos"), "--format", "png"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_TRUE(std::filesystem::exists(dir.path("photos/first.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.path("photos/set-4.png")));
    EXPECT_NE(outcome.output.find("batch: 2 sets, 2 composed, 0 failed"), std::string::npos)
        << outcome.output;
}

}  // namespace
}  // namespace nembrix
