#include "common/ProgramLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "test_support/TempDir.h"

namespace nembrix {
namespace {

namespace fs = std::filesystem;

// Folders a PATH names: `a` with a plain file and a folder of the program's name, `b` with the
// program, `c` with another copy of it.
class FindProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"a/opener", "b", "c"})
            fs::create_directories(dir.path(folder));
        std::ofstream(dir.path("a/helper")) << "not executable\n";
        for (const char* program : {"b/opener", "b/helper", "c/opener"}) {
            std::ofstream(dir.path(program)) << "#!/bin/sh\n";
            ::chmod(dir.path(program).c_str(), 0755);
        }
    }
    TempDir dir;
};

TEST_F(FindProgram, TheFirstExecutableFileInPathOrder) {
    const std::string path = dir.path("a") + ":" + dir.path("b") + ":" + dir.path("c");
    struct Case {
        const char* name;
        std::string searchPath;
        std::string expected;  // "" for none
    };
    const Case cases[] = {
        {"opener", path, dir.path("b/opener")},  // a/opener is a folder
        {"helper", path, dir.path("b/helper")},  // a/helper is not executable
        {"opener", dir.path("c") + ":" + dir.path("b"), dir.path("c/opener")},
        {"missing", path, ""},
        {"opener", "", ""},
        {"", path, ""},
        {"b/opener", dir.path(""), ""},  // a name, not a path
    };
    for (const auto& c : cases) {
        const auto found = findProgramIn(c.name, c.searchPath);
        EXPECT_EQ(found.value_or(""), c.expected) << c.name << " in " << c.searchPath;
    }
}

// The real launcher starts a program found in PATH without a shell, and says when there is none.
TEST(LaunchProgram, StartsOnlyWhatIsInstalled) {
    EXPECT_TRUE(launchProgram({"true"}));
    EXPECT_FALSE(launchProgram({"nembrix-no-such-program"}));
    EXPECT_FALSE(launchProgram({}));
}

}  // namespace
}  // namespace nembrix
