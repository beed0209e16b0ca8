/*
 * Checks that settings persist in a JSON file, that environment variables override them, and how
 * typed reads treat damaged files and unsuitable values. The tests write a file through Settings
 * or directly, then read it back through an instance. The last test follows the order of sources
 * for the documents folder. Variables set here affect the whole process, so they are unset again
 * after use.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "test_support/TempDir.h"

using namespace nembrix;

TEST(Settings, ValuesSurviveANewInstance) {
    TempDir dir;
    const std::string file = dir.path("conf/settings.json");
    {
        Settings settings(file);
        EXPECT_FALSE(settings.getInteger("lastImageNameBase"));
        ASSERT_TRUE(settings.setInteger("lastImageNameBase", 41));
        ASSERT_TRUE(settings.setString("webPage", "https://example.org"));
    }
    // A second instance has none of the first one's memory, so the values must come from the file.
    Settings again(file);
    EXPECT_EQ(again.getInteger("lastImageNameBase"), 41);
    EXPECT_EQ(again.getString("webPage"), "https://example.org");
    ASSERT_TRUE(again.remove("webPage"));
    EXPECT_FALSE(Settings(file).getString("webPage"));
}

TEST(Settings, EnvironmentOverridesTheFile) {
    TempDir dir;
    Settings settings(dir.path("settings.json"));
    ASSERT_TRUE(settings.setString("hardwareModel", "x86_64"));
    // The name gets a prefix, capitals, and an underscore before each inner capital: hardwareModel
    // gives HARDWARE_MODEL.
    EXPECT_EQ(Settings::environmentName("hardwareModel"), "NEMBRIX_HARDWARE_MODEL");
    setenv("NEMBRIX_HARDWARE_MODEL", "iPhone5,2", 1);
    EXPECT_EQ(settings.getString("hardwareModel"), "iPhone5,2");
    unsetenv("NEMBRIX_HARDWARE_MODEL");
    // The override was never written to the file, so the stored value shows again.
    EXPECT_EQ(settings.getString("hardwareModel"), "x86_64");
}

TEST(Settings, BrokenFileReadsAsEmptyWithALogLine) {
    TempDir dir;
    const std::string file = dir.path("settings.json");
    ASSERT_TRUE(writeFileAtomically(file, std::string("{\"a\": [1, 2")));
    // Set up before the instance exists, so the line is caught whether the file is read on
    // construction or on first use.
    ScopedLogCapture capture;
    Settings settings(file);
    EXPECT_FALSE(settings.getInteger("a"));
    EXPECT_TRUE(capture.contains("is not a JSON object"));
}

TEST(Settings, TypedReadsRejectWrongKinds) {
    TempDir dir;
    const std::string file = dir.path("settings.json");
    ASSERT_TRUE(writeFileAtomically(
        file, std::string(R"({"n": "12", "bad": "12x", "f": 2.5, "o": {}, "big": 1e300})")));
    Settings settings(file);
    // Text counts as an integer when all of it is a number: "12" gives 12, while "12x" gives
    // nothing.
    EXPECT_EQ(settings.getInteger("n"), 12);
    EXPECT_FALSE(settings.getInteger("bad"));
    EXPECT_EQ(settings.getInteger("f"), 2);
    EXPECT_EQ(settings.getNumber("f"), 2.5);
    EXPECT_FALSE(settings.getInteger("o"));
    EXPECT_FALSE(settings.getString("o"));
    // 1e300 is far beyond a 64-bit integer, so the read gives nothing instead of a wrapped value.
    EXPECT_FALSE(settings.getInteger("big"));
}

TEST(Paths, DocumentsDirectoryFollowsOverrideThenEnvironment) {
    TempDir dir;
    setenv("NEMBRIX_HOME", dir.path("env-home").c_str(), 1);
    EXPECT_EQ(documentsDirectory(), dir.path("env-home"));
    // Asking for the documents folder has also created it.
    EXPECT_TRUE(fileExists(dir.path("env-home")));
    setDocumentsDirectoryOverride(dir.path("flag-home"));
    // NEMBRIX_HOME is still set, which shows that the override comes first.
    EXPECT_EQ(documentsDirectory(), dir.path("flag-home"));
    setDocumentsDirectoryOverride("");
    unsetenv("NEMBRIX_HOME");
    setenv("XDG_DATA_HOME", dir.path("xdg").c_str(), 1);
    EXPECT_EQ(documentsDirectory(), dir.path("xdg/nembrix"));
    unsetenv("XDG_DATA_HOME");
}
