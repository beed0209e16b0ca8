/*
 * Checks how a screen's size and scale are read from text and which source decides the current
 * screen. Parsing is tested alone with a table of texts, then the fixture tests the lookup, where
 * the environment variable beats the setting and the setting beats the built-in default. The
 * fixture clears the variable around each test, since a leftover value would hide the other two.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/Log.h"
#include "common/Settings.h"
#include "common/ScreenDescription.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// The whole text must match: a missing scale, a trailing space, a zero or negative size and "nan"
// are each refused.
TEST(ScreenDescription, ParsesWidthHeightAndScale) {
    const struct {
        const char* text;
        std::optional<ScreenDescription> expected;
    } cases[] = {
        {"320x480@2", ScreenDescription{320, 480, 2}},
        {"320x568@2", ScreenDescription{320, 568, 2}},
        {"375x667@1.5", ScreenDescription{375, 667, 1.5}},
        {"320x480", std::nullopt},
        {"320x480@2 ", std::nullopt},
        {"0x480@2", std::nullopt},
        {"320x480@0", std::nullopt},
        {"320x-480@2", std::nullopt},
        {"nanx480@2", std::nullopt},
        {"10x10@1", std::nullopt},  // too small for a thumbnail
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = ScreenDescription::parse(c.text);
        // Stops the test on a mismatch, because the comparisons below dereference both optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->widthPoints, c.expected->widthPoints) << c.text;
            EXPECT_EQ(parsed->heightPoints, c.expected->heightPoints) << c.text;
            EXPECT_EQ(parsed->scale, c.expected->scale) << c.text;
        }
    }
}

class ScreenSettingTest : public ::testing::Test {
  protected:
    // Settings go to a temporary folder, which keeps the user's own configuration out of the test.
    void SetUp() override {
        ::setenv("NEMBRIX_CONFIG_HOME", temp_.root().c_str(), 1);
        ::unsetenv("NEMBRIX_SCREEN");
    }
    void TearDown() override { ::unsetenv("NEMBRIX_SCREEN"); }
    TempDir temp_;
};

TEST_F(ScreenSettingTest, DefaultIsThe568PointScreenAtScaleTwo) {
    const auto screen = ScreenDescription::current();
    EXPECT_EQ(screen.widthPoints, 320);
    EXPECT_EQ(screen.heightPoints, 568);
    EXPECT_EQ(screen.scale, 2);
}

TEST_F(ScreenSettingTest, SettingAndEnvironmentOverrideTheDefault) {
    ASSERT_TRUE(Settings::shared().setString("screen", "320x480@1"));
    EXPECT_EQ(ScreenDescription::current().heightPoints, 480);
    EXPECT_EQ(ScreenDescription::current().scale, 1);
    ::setenv("NEMBRIX_SCREEN", "768x1024@2", 1);
    // The setting still says 320x480@1 here, so a width of 768 can come only from the variable.
    EXPECT_EQ(ScreenDescription::current().widthPoints, 768);
}

TEST_F(ScreenSettingTest, UnreadableSettingFallsBackToTheDefaultWithALogLine) {
    ::setenv("NEMBRIX_SCREEN", "big", 1);
    // Capturing must begin before the call that logs the unreadable text.
    ScopedLogCapture log;
    EXPECT_EQ(ScreenDescription::current().heightPoints, 568);
    EXPECT_TRUE(log.contains("big"));
}

}  // namespace
}  // namespace nembrix
