// The promises the command line makes to scripts, one row each: the words given, the exit code and
// what the user is told.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"

namespace nembrix {
namespace {

// One promise. The texts to look for are matched as parts of the output, so a row need only quote
// the words a script or a user depends on.
struct Row {
    std::vector<std::string> words;  // "@" at the start of a word stands for the scratch folder
    int exitCode;
    std::string stderrFragment;  // "" : stderr must be empty
    // An empty fragment asks for nothing, since every string contains the empty one.
    std::string stdoutFragment;
    // Left empty, this check is skipped. The help rows use it to show that help for one gallery
    // command leaves out the others.
    std::string stdoutAbsent;  // must not be on stdout
};

// All rows run one after the other in the same scratch folder, so a row that left files behind
// would be seen by those after it. Rows that fail before writing keep the table free of such ties.
TEST(Contract, ArgumentsGiveTheirExitCodeAndMessage) {
    TempDir dir;
    ASSERT_TRUE(writeScenePictures(dir, {160, 120}, ImageOrientationUp));
    // The "@" stays unexpanded here and is replaced only when a row runs, so that the same words
    // can be shown in a failure message.
    const std::vector<std::string> set = {"@/1.jpg", "@/2.jpg", "@/back.jpg"};
    // Puts the three pictures right after the command and the row's own options last: {"-o", "-"}
    // becomes compose @/1.jpg @/2.jpg @/back.jpg -o -.
    const auto compose = [&](std::vector<std::string> more) {
        std::vector<std::string> words = {"compose"};
        words.insert(words.end(), set.begin(), set.end());
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    const std::string noFolder = "No such file or directory";
    const Row rows[] = {
        {compose({"-o", "@/out.png", "--mask-out", "@/out.png"}), 2, "is also the photo's output",
         "", ""},
        {compose({"-o", "@/same.png", "--mask-out", "@/sub/../same.png"}), 2,
         "is also the photo's output", "", ""},
        {{"compose", "@/1.jpg", "@/2.jpg", "-o", "@/p-option1.jpg", "--previews-out", "@/p-"},
         2,
         "choose another prefix for the previews",
         "",
         ""},
        // (a wrong quality ends these runs early, after the warning)
        {{"compose", "@/1.jpg", "@/1.jpg", "@/back.jpg", "-o", "@/o.jpg", "--quality", "0"},
         2,
         "warning: @/1.jpg and @/1.jpg are the same picture",
         "",
         ""},
        {{"compose", "@/1.jpg", "@/2.jpg", "--background", "@/./2.jpg", "-o", "@/o.jpg",
          "--quality", "0"},
         2,
         "warning: @/2.jpg and @/./2.jpg are the same picture",
         "",
         ""},
        {compose({"-o", "@/out.gif"}), 2,
         "JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, .tiff) or WebP (.webp)", "", ""},
        {compose({"-o", "-"}), 2, "needs --format jpeg, png, tiff or webp", "", ""},
        {compose({"-o", "-", "--format", "gif"}), 2, "--format takes jpeg, png", "", ""},
        {compose({"-o", "@/out.png", "--format", "jpeg"}), 2, "contradicts", "", ""},
        {compose({"-o", "@/out.jpg", "--quality", "101"}), 2,
         "--quality takes a whole number from 1 to 100", "", ""},
        {compose({"-o", "@/out.jpg", "--bits", "16"}), 2, "--bits applies to TIFF", "", ""},
        {compose({"-o", "-", "--format", "png", "--json"}), 2, "choose one", "", ""},
        {compose({"-o", "@/none/out.jpg"}), 6, "can't write @/none/out.jpg: " + noFolder, "", ""},
        {{"effect", "ColorInvertEffect", "@/1.jpg", "@/none/e.jpg"},
         6,
         "can't write @/none/e.jpg: " + noFolder,
         "",
         ""},
        {{"reencode", "@/1.jpg", "@/none/r.jpg"},
         6,
         "can't write @/none/r.jpg: " + noFolder,
         "",
         ""},
        {{"reencode", "@/1.jpg", "@/r.bmp"}, 2, "TIFF (.tif, .tiff)", "", ""},
        {{"gallery", "list", "--help"}, 0, "", "usage: nembrix gallery list [--json]", "export"},
        {{"help", "gallery", "export"}, 0, "", "usage: nembrix gallery export", "delete"},
        {{"gallery", "export", "-h"}, 0, "", "--strip leaves it out", "thumbnails"},
        {{"gallery", "--help"}, 0, "", "thumbnails INDEX", ""},
        {{"batch", "@/none", "-o", "@/photos"}, 3, "can't read @/none", "", ""},
        {{"batch", "@/1.jpg"}, 2, "-o FOLDER is needed", "", ""},
    };
    for (const Row& row : rows) {
        std::vector<std::string> words;
        std::string shown;
        // Only a leading "@" is replaced: "@/sub/../same.png" becomes the scratch folder followed
        // by "/sub/../same.png". The trace keeps the short form, which reads the same on every
        // run.
        for (const auto& word : row.words) {
            words.push_back(word.rfind('@', 0) == 0 ? dir.root() + word.substr(1) : word);
            shown += " " + word;
        }
        SCOPED_TRACE(shown);
        const auto expand = [&](std::string text) {
            // Unlike the words, a message can name several files, as the "same picture" warnings
            // do, so each "@" is replaced wherever it stands.
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
                text.replace(at, 1, dir.root());
            }
            return text;
        };
        // The state folder is moved into the scratch folder so that the log read after the loop
        // holds these runs alone.
        const CommandOutcome outcome =
            runNembrix(dir, words, {"XDG_STATE_HOME=" + dir.path("state")});
        EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.errors;
        // Silence needs its own comparison, because a search for an empty fragment would succeed
        // whatever stderr held.
        if (row.stderrFragment.empty()) {
            EXPECT_EQ(outcome.errors, "");
        } else {
            EXPECT_NE(outcome.errors.find(expand(row.stderrFragment)), std::string::npos)
                << outcome.errors;
        }
        EXPECT_NE(outcome.output.find(row.stdoutFragment), std::string::npos) << outcome.output;
        // Without this guard an empty text would be found at position 0 and fail the row.
        if (!row.stdoutAbsent.empty()) {
            EXPECT_EQ(outcome.output.find(row.stdoutAbsent), std::string::npos) << outcome.output;
        }
    }
    // The cause of a failed write is in the log as well.
    std::ifstream log(dir.path("state/nembrix/nembrix.log"));
    // Reads the whole log character by character, spaces and line ends included. The failed
    // compose is not the last run, so its line has to be looked for among others. A log that can't
    // be opened gives an empty string, which fails the check below.
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(logged.find(dir.path("none/out.jpg") + ": " + noFolder), std::string::npos) << logged;
}

}  // namespace
}  // namespace nembrix
