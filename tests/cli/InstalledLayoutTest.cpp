// The command line installed under a prefix (bin/nembrix, share/nembrix/...), away from the build
// tree: it finds its resources beside itself, and says which one is missing when one is.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliRunner.h"
#include "common/Resources.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {
namespace {

namespace fs = std::filesystem;

class InstalledLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir.path("prefix/bin"));
        fs::create_directories(dir.path("prefix/share"));
        fs::copy_file(NEMBRIX_CLI, program());
        cv::Mat picture(120, 160, CV_8UC3);
        cv::randu(picture, 0, 255);
        ASSERT_TRUE(writeJpegFile(dir.path("in.jpg"), picture, ImageOrientationUp));
    }
    std::string program() const { return dir.path("prefix/bin/nembrix"); }
    std::string resources() const { return dir.path("prefix/share/nembrix"); }
    CommandOutcome run(const std::vector<std::string>& arguments) {
        return runCommand(
            program(), arguments, dir.root(),
            {"-u", "NEMBRIX_RESOURCES", "NEMBRIX_HOME=" + dir.path("home"),
             "XDG_STATE_HOME=" + dir.path("state"), "NEMBRIX_CONFIG_HOME=" + dir.path("config")});
    }
    TempDir dir;
};

TEST_F(InstalledLayout, TheResourcesBesideTheProgramAreUsed) {
    fs::create_directory_symlink(resourceDirectory(), resources());
    const auto outcome = run({"effect", "Teal", dir.path("in.jpg"), dir.path("out.jpg")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
}

TEST_F(InstalledLayout, AMissingResourceIsNamedAndNothingIsStoredWithoutIt) {
    fs::create_directories(resources());
    const std::string missing = "lookup_teal.png is missing from " + resources();
    const auto effect = run({"effect", "Teal", dir.path("in.jpg"), dir.path("out.jpg")});
    EXPECT_EQ(effect.exitCode, 5);
    EXPECT_NE(effect.errors.find(missing), std::string::npos) << effect.errors;
    EXPECT_FALSE(fs::exists(dir.path("out.jpg")));

    // The chosen effect would be lost from the stored set: nothing is processed or stored.
    const auto add =
        run({"gallery", "add", dir.path("in.jpg"), dir.path("in.jpg"), "--effect", "Teal"});
    EXPECT_EQ(add.exitCode, 5);
    EXPECT_NE(add.errors.find(missing), std::string::npos) << add.errors;
    EXPECT_EQ(ESImageDatabase(dir.path("home")).getNumImages(), 0);

    // Effects that need no resource still work.
    EXPECT_EQ(run({"effect", "20", dir.path("in.jpg"), dir.path("out.jpg")}).exitCode, 0);
}

}  // namespace
}  // namespace nembrix
