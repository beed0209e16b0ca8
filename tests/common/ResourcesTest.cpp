#include "common/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/Paths.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

namespace fs = std::filesystem;

// A prefix with bin/ and share/nembrix/ as `cmake --install` makes it, and a build tree whose
// marker names a source tree with resources/ and samples/.
class ResourceSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir.path("prefix/bin"));
        fs::create_directories(dir.path("prefix/share/nembrix/samples"));
        fs::create_directories(dir.path("source/resources"));
        fs::create_directories(dir.path("source/samples"));
        fs::create_directories(dir.path("build/tests/app"));
        std::ofstream(dir.path("build/") + kBuildTreeMarker) << dir.path("source") << "\n";
        fs::create_directories(dir.path("elsewhere/bin"));
    }
    TempDir dir;
};

TEST_F(ResourceSearch, EachPlaceInItsTurn) {
    struct Case {
        const char* name;
        std::string programDirectory;
        std::string environment;
        std::string expected;
    };
    const Case cases[] = {
        {"installed", dir.path("prefix/bin"), "", dir.path("prefix/share/nembrix")},
        {"installed before the environment", dir.path("prefix/bin"), "/x",
         dir.path("prefix/share/nembrix")},
        {"the environment", dir.path("elsewhere/bin"), "/x", "/x"},
        {"the build tree, two folders up", dir.path("build/tests/app"), "",
         dir.path("source/resources")},
        {"the build tree, at its top", dir.path("build"), "", dir.path("source/resources")},
        {"the environment before the build tree", dir.path("build/tests/app"), "/x", "/x"},
        {"nowhere", dir.path("elsewhere/bin"), "", ""},
        {"no program folder", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findResourceDirectory(c.programDirectory, c.environment), c.expected) << c.name;
    }
}

TEST_F(ResourceSearch, AMarkerBeyondThreeFoldersUpOrNamingNoResourcesIsIgnored) {
    fs::create_directories(dir.path("build/a/b/c/d"));
    EXPECT_EQ(findResourceDirectory(dir.path("build/a/b/c/d"), ""), "");
    EXPECT_EQ(findResourceDirectory(dir.path("build/a/b/c"), ""), dir.path("source/resources"));
    fs::remove_all(dir.path("source/resources"));
    EXPECT_EQ(findResourceDirectory(dir.path("build/tests/app"), ""), "");
}

// Modules are code: only the program's own installation or build tree may provide them, and the
// search has no environment variable to be pointed elsewhere.
TEST_F(ResourceSearch, ModulesComeFromTheInstallationOrTheBuildTreeOnly) {
    const std::string modules = NEMBRIX_MODULE_DIR;
    fs::create_directories(dir.path("prefix/" + modules));
    struct Case {
        const char* name;
        std::string programDirectory;
        std::string expected;
    };
    const Case cases[] = {
        {"installed", dir.path("prefix/bin"), dir.path("prefix/" + modules)},
        {"a build tree without modules", dir.path("build/tests/app"), ""},
        {"nowhere", dir.path("elsewhere/bin"), ""},
        {"no program folder", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findModuleDirectory(c.programDirectory), c.expected) << c.name;
    }
    // The build tree's modules lie beside its marker, not in the source tree it names.
    fs::create_directories(dir.path("build/" + modules));
    fs::create_directories(dir.path("source/" + modules));
    EXPECT_EQ(findModuleDirectory(dir.path("build/tests/app")), dir.path("build/" + modules));
    EXPECT_EQ(findModuleDirectory(dir.path("build")), dir.path("build/" + modules));
}

// This test program lies in the build tree: it finds the checkout's resources through the marker.
TEST(Resources, ATestProgramFindsTheCheckoutsResources) {
    const std::string directory = resourceDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_TRUE(fileExists(resourcePath("squares.png"))) << directory;
    EXPECT_TRUE(fileExists(joinPath(sampleDirectory(), "street/1.jpg"))) << sampleDirectory();
}

TEST(Resources, MissingOnesAreNotedOnceAndNamedWithTheirFolder) {
    noteMissingResource("artwork/none.png");
    noteMissingResource("artwork/none.png");
    const auto missing = missingResources();
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "artwork/none.png"), 1);
    EXPECT_EQ(missingResourceMessage("artwork/none.png"),
              "resource artwork/none.png is missing from " + resourceDirectory());
}

}  // namespace
}  // namespace nembrix
