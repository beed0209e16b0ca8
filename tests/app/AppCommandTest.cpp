// nembrix-app started as a user or a file manager starts it: help, version, and the reasons it
// refuses to start, each with its message and exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "imageio/JpegCodec.h"
#include "test_support/ChildProcess.h"
#include "test_support/RunCommand.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

namespace fs = std::filesystem;

// The program with a clean environment apart from `environment` (env -i): no display, no home
// unless given.
CommandOutcome runApp(const TempDir& dir, const std::vector<std::string>& arguments,
                      std::vector<std::string> environment, const std::string& program = {}) {
    // The fixed entries go in front of the caller's: -i has to precede the assignments, and a PATH
    // given by the caller then comes later and wins. LeakSanitizer would otherwise list its
    // matched suppressions on stderr, which the help test expects to be empty.
    environment.insert(environment.begin(),
                       {"-i", "PATH=/usr/bin:/bin", "LSAN_OPTIONS=print_suppressions=0"});
    // An empty `program` stands for the built binary; the snapshot test passes the path of its own
    // copy instead.
    return runCommand(program.empty() ? NEMBRIX_APP_PATH : program, arguments, dir.root(),
                      environment);
}

TEST(AppCommand, HelpAndVersionGoToStdoutAndTouchNothing) {
    TempDir dir;
    // This folder is named but not created here, so the empty listing at the end also shows that
    // neither run made it.
    const std::vector<std::string> home = {"HOME=" + dir.path("home")};
    const auto help = runApp(dir, {"--help"}, home);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.errors, "");
    // rfind with position 0 matches at the very start or not at all, so this is a prefix test: a
    // usage line further down would fail it.
    EXPECT_EQ(help.output.rfind("usage: nembrix-app", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("exit codes:"), std::string::npos);
    const auto version = runApp(dir, {"--version"}, home);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("nembrix-app ", 0), 0u) << version.output;
    EXPECT_TRUE(dir.fileNames().empty());
}

TEST(AppCommand, RefusalsSayWhyWithTheirExitCodes) {
    TempDir dir;
    // A readable 80 x 60 picture, so the cases below are refused for the number of pictures or for
    // the absent b.jpg, not for this one.
    ASSERT_TRUE(writeJpegFile(dir.path("a.jpg"), cv::Mat(60, 80, CV_8UC3, cv::Scalar::all(90)),
                              ImageOrientationUp));
    const std::string home = "HOME=" + dir.path("home");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int exitCode;
        const char* message;
    };
    // Some rows also pin which problem is reported first: "one picture" has no display either, yet
    // expects 2 and not 4. The XDG rules have a relative data folder ignored, so "data" does not
    // make up for the absent HOME.
    const Case cases[] = {
        {"no display", {}, {home}, 4, "no display to show the window on"},
        {"no home", {}, {"DISPLAY=:99"}, 1, "HOME is not set"},
        {"relative XDG data folder and no home",
         {},
         {"DISPLAY=:99", "XDG_DATA_HOME=data"},
         1,
         "HOME is not set"},
        {"one picture", {dir.path("a.jpg")}, {home}, 2, "two pictures"},
        {"a picture that is not there",
         {dir.path("a.jpg"), dir.path("b.jpg")},
         {home, "DISPLAY=:99"},
         3,
         "b.jpg: there is no such file"},
        {"an unknown option", {"--bogus"}, {home}, 2, "usage: nembrix-app"},
    };
    for (const auto& c : cases) {
        const auto outcome = runApp(dir, c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << c.name << "\n"
                                                                     << outcome.errors;
    }
}

// A program installed without its resources (share/nembrix beside bin/ is empty) says what is
// missing instead of drawing screens without their artwork.
TEST(AppCommand, ASnapshotWithoutItsResourcesFailsAndNamesThem) {
    TempDir dir;
    // Both folders must exist before the copy, as copy_file creates no parent folders. The copy is
    // expected to look in the share folder of its own prefix, which the message checked below
    // names.
    fs::create_directories(dir.path("prefix/bin"));
    fs::create_directories(dir.path("prefix/share/nembrix"));
    const std::string program = dir.path("prefix/bin/nembrix-app");
    fs::copy_file(NEMBRIX_APP_PATH, program);
    const auto outcome = runApp(dir, {"--snapshot", "capture-step1", dir.path("capture.png")},
                                {"HOME=" + dir.path("home")}, program);
    // No DISPLAY is passed, yet the expected code is 1 for the resources, not the 4 of a missing
    // display.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.errors.find("is missing from " + dir.path("prefix/share/nembrix")),
              std::string::npos)
        << outcome.errors;
    EXPECT_NE(outcome.errors.find("snapshot capture-step1 is incomplete"), std::string::npos);
}

// Started from a menu or a file manager nobody reads stderr: with a display, the window opens and
// one alert says what is wrong, and the exit code still tells it.
TEST(AppCommand, StartProblemsAreShownInTheWindow) {
    TempDir dir;
    ASSERT_TRUE(writeJpegFile(dir.path("a.jpg"), cv::Mat(60, 80, CV_8UC3, cv::Scalar::all(90)),
                              ImageOrientationUp));
    // Half the width and height of a.jpg and just as readable, so the size is what sets the pair
    // apart.
    ASSERT_TRUE(writeJpegFile(dir.path("b.jpg"), cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(90)),
                              ImageOrientationUp));
    // The temporary streams close at the end of their statements, so the text is on disk before a
    // process starts.
    std::ofstream(dir.path("notes.txt")) << "not a picture";
    std::ofstream(dir.path("file-as-home")) << "a file";
    // The codes match those of the refusals without a window: 2 for a wrong number of pictures, 3
    // for a picture that can't be used, 1 for the home folder.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* alert;
        int exitCode;
    } cases[] = {
        {"one picture", {dir.path("a.jpg")}, "Alert: Photo not opened", 2},
        {"four pictures",
         {dir.path("a.jpg"), dir.path("a.jpg"), dir.path("a.jpg"), dir.path("a.jpg")},
         "Alert: Photo not opened",
         2},
        {"a text file", {dir.path("a.jpg"), dir.path("notes.txt")}, "Alert: Photo not opened", 3},
        {"pictures of different sizes",
         {dir.path("a.jpg"), dir.path("b.jpg")},
         "Alert: Photo not opened",
         3},
        {"--home naming a file",
         {"--home", dir.path("file-as-home")},
         "Alert: Photos can't be kept",
         1},
    };
    // `c` has to stay a reference: its address minus the start of the table gives the row's index,
    // "app-2" for the text file. A copy would lie outside the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--verbose"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // SDL's dummy drivers let the window and sound start without a screen or an audio device.
        ChildProcess app(NEMBRIX_APP_PATH, arguments,
                         {"HOME=" + dir.path("home"), "XDG_CONFIG_HOME=" + dir.path("config"),
                          "XDG_STATE_HOME=" + dir.path("state"), "SDL_VIDEODRIVER=dummy",
                          "SDL_AUDIODRIVER=dummy"},
                         dir.path(std::string("app-") + std::to_string(&c - cases)));
        ASSERT_TRUE(app.started());
        // Wait for the alert before sending SIGTERM; a signal sent earlier could end the program
        // before it has reported anything. The code expected afterwards is still that of the start
        // problem.
        EXPECT_TRUE(app.waitForErrorText(c.alert, std::chrono::seconds(60))) << app.errors();
        app.signal(SIGTERM);
        EXPECT_EQ(app.exitCode(), c.exitCode) << app.errors();
        // One alert: what is wrong is told once.
        const std::string errors = app.errors();
        size_t alerts = 0;
        // The search resumes one character after a match, so the same alert isn't found again:
        // with a single alert the second find returns npos and the count stays 1.
        for (size_t at = errors.find("Alert: "); at != std::string::npos;
             at = errors.find("Alert: ", at + 1))
            ++alerts;
        EXPECT_EQ(alerts, 1u) << errors;
    }
}

}  // namespace
}  // namespace nembrix
