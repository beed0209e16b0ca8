// The promises the programs make to scripts, one row each: the words given, the exit code and
// what the user is told.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"

namespace nembrix {
namespace {

struct Row {
    bool app;  // nembrix-app instead of nembrix
    std::vector<std::string> words;  // "@" at the start of a word stands for the scratch folder
    int exitCode;
    std::string stderrFragment;  // "" : stderr must be empty
    std::string stdoutFragment;
    std::string stdoutAbsent;  // must not be on stdout
};

TEST(Contract, ArgumentsGiveTheirExitCodeAndMessage) {
    TempDir dir;
    ASSERT_TRUE(writeScenePictures(dir, {160, 120}, ImageOrientationUp));
    const std::vector<std::string> set = {"@/1.jpg", "@/2.jpg", "@/back.jpg"};
    const auto compose = [&](std::vector<std::string> more) {
        std::vector<std::string> words = {"compose"};
        words.insert(words.end(), set.begin(), set.end());
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    const std::string noFolder = "No such file or directory";
    const Row rows[] = {
        {false, compose({"-o", "@/out.png", "--mask-out", "@/out.png"}), 2,
         "is also the photo's output", "", ""},
        {false, compose({"-o", "@/same.png", "--mask-out", "@/sub/../same.png"}), 2,
         "is also the photo's output", "", ""},
        {false, {"compose", "@/1.jpg", "@/1.jpg", "@/back.jpg", "-o", "@/out.jpg"}, 2,
         "are the same picture", "", ""},
        {false, {"compose", "@/1.jpg", "@/2.jpg", "--background", "@/./2.jpg", "-o", "@/o.jpg"},
         2, "are the same picture", "", ""},
        {false, compose({"-o", "@/out.gif"}), 2,
         "JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, .tiff) or WebP (.webp)", "", ""},
        {false, compose({"-o", "-"}), 2, "needs --format jpeg, png, tiff or webp", "", ""},
        {false, compose({"-o", "-", "--format", "gif"}), 2, "--format takes jpeg, png", "", ""},
        {false, compose({"-o", "@/out.png", "--format", "jpeg"}), 2, "contradicts", "", ""},
        {false, compose({"-o", "@/out.jpg", "--quality", "101"}), 2,
         "--quality takes a whole number from 1 to 100", "", ""},
        {false, compose({"-o", "@/out.jpg", "--bits", "16"}), 2, "--bits applies to TIFF", "",
         ""},
        {false, compose({"-o", "-", "--format", "png", "--json"}), 2, "choose one", "", ""},
        {false, compose({"-o", "@/none/out.jpg"}), 6, "can't write @/none/out.jpg: " + noFolder,
         "", ""},
        {false, {"effect", "ColorInvertEffect", "@/1.jpg", "@/none/e.jpg"}, 6,
         "can't write @/none/e.jpg: " + noFolder, "", ""},
        {false, {"reencode", "@/1.jpg", "@/none/r.jpg"}, 6,
         "can't write @/none/r.jpg: " + noFolder, "", ""},
        {false, {"reencode", "@/1.jpg", "@/r.bmp"}, 2, "TIFF (.tif, .tiff)", "", ""},
        {false, {"gallery", "list", "--help"}, 0, "", "usage: nembrix gallery list [--json]",
         "export"},
        {false, {"help", "gallery", "export"}, 0, "", "usage: nembrix gallery export", "delete"},
        {false, {"gallery", "export", "-h"}, 0, "", "--strip leaves it out", "thumbnails"},
        {false, {"gallery", "--help"}, 0, "", "thumbnails INDEX", ""},
        {true, {"--snapshot", "camera", "@/shot.jpg"}, 2, "its name must end in .png", "", ""},
    };
    for (const Row& row : rows) {
        std::vector<std::string> words;
        std::string shown;
        for (const auto& word : row.words) {
            words.push_back(word.rfind('@', 0) == 0 ? dir.root() + word.substr(1) : word);
            shown += " " + word;
        }
        SCOPED_TRACE(shown);
        const auto expand = [&](std::string text) {
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
                text.replace(at, 1, dir.root());
            }
            return text;
        };
        CommandOutcome outcome;
        if (row.app) {
            outcome = runCommand(NEMBRIX_APP, words, dir.root(),
                                 {"XDG_STATE_HOME=" + dir.path("state"),
                                  "NEMBRIX_HOME=" + dir.path("home"), "NEMBRIX_SCREEN=headless"});
        } else {
            outcome = runNembrix(dir, words, {"XDG_STATE_HOME=" + dir.path("state")});
        }
        EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.errors;
        if (row.stderrFragment.empty()) {
            EXPECT_EQ(outcome.errors, "");
        } else {
            EXPECT_NE(outcome.errors.find(expand(row.stderrFragment)), std::string::npos)
                << outcome.errors;
        }
        EXPECT_NE(outcome.output.find(row.stdoutFragment), std::string::npos) << outcome.output;
        if (!row.stdoutAbsent.empty()) {
            EXPECT_EQ(outcome.output.find(row.stdoutAbsent), std::string::npos) << outcome.output;
        }
    }
    // The cause of a failed write is in the log as well.
    std::ifstream log(dir.path("state/nembrix/nembrix.log"));
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(logged.find(dir.path("none/out.jpg") + ": " + noFolder), std::string::npos)
        << logged;
}

}  // namespace
}  // namespace nembrix
