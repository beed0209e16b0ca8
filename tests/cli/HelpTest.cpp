// Help as a new user asks for it: on stdout, for every command, and without touching the disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliRunner.h"

namespace nembrix {
namespace {

TEST(Help, EveryCommandExplainsItselfAndCreatesNothing) {
    TempDir dir;
    const std::string home = dir.path("home");
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;  // in the help text
    };
    const Case cases[] = {
        {{"--help"}, "commands:"},
        {{"-h"}, "--verbose"},
        {{"help"}, "nembrix gallery"},
        {{"help", "compose"}, "cropped"},
        {{"compose", "--help"}, "2000 pixels"},
        {{"compose", "a.jpg", "-h", "-o", "x.jpg"}, "--option 1|2"},
        {{"gallery", "--help"}, "INDEX is a set's position"},
        {{"gallery", "add", "--help"}, "--effect EFFECT[:V]"},
        {{"gallery", "delete", "0", "--help"}, "exit codes:"},
        {{"effects", "--help"}, "stored"},
        {{"effect", "--help"}, "display name"},
        {{"reencode", "--help"}, "quality 100"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--home", home};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto outcome = runNembrix(dir, arguments, {"XDG_STATE_HOME=" + dir.path("state")});
        const std::string shown = c.arguments.front() + " " + c.arguments.back();
        EXPECT_EQ(outcome.exitCode, 0) << shown << "\n" << outcome.errors;
        EXPECT_EQ(outcome.errors, "") << shown;
        EXPECT_EQ(outcome.output.rfind("usage: nembrix", 0), 0u) << shown << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.expected), std::string::npos) << shown << "\n"
                                                                      << outcome.output;
        EXPECT_TRUE(dir.fileNames().empty()) << shown;
    }
    // The version, as the build names it.
    const auto version = runNembrix(dir, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("nembrix ", 0), 0u) << version.output;
    EXPECT_TRUE(dir.fileNames().empty());
    // After "--" a "--help" is a word like any other.
    const auto literal = runNembrix(dir, {"--home", home, "reencode", "--", "--help", "x.jpg"},
                                    {"XDG_STATE_HOME=" + dir.path("state")});
    EXPECT_EQ(literal.exitCode, 3) << literal.errors;
    // Without any command: the usage on stderr, a usage error.
    const auto bare = runNembrix(dir, {});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.output, "");
    EXPECT_NE(bare.errors.find("usage: nembrix"), std::string::npos);
}

}  // namespace
}  // namespace nembrix
