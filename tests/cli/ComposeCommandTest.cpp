// Runs the nembrix command as a user would: exit codes, messages and files.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/SyntheticScene.h"
#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"

namespace nembrix {
namespace {

using Outcome = CommandOutcome;

// The percentages of the progress bar's frames ("\r[###   ]  42%") in the order drawn.
std::vector<int> barFrames(const std::string& output) {
    std::vector<int> frames;
    // Steps from one "] " to the next, since a terminal's output may hold many frames on one line,
    // parted by carriage returns.
    for (size_t at = output.find("] "); at != std::string::npos; at = output.find("] ", at + 2)) {
        const size_t percent = output.find('%', at);
        // At most four characters may stand between "] " and "%". In "]  42%" the bracket is at 0
        // and the sign at 5, so the number is " 42"; other text with a bracket and a distant
        // percent sign is passed over.
        if (percent == std::string::npos || percent > at + 6)
            continue;
        const std::string number = output.substr(at + 2, percent - at - 2);
        // Blanks and digits alone, with at least one digit, are what std::stoi takes without
        // throwing; it skips the leading blanks itself.
        if (number.find_first_not_of(" 0123456789") == std::string::npos &&
            number.find_first_of("0123456789") != std::string::npos)
            frames.push_back(std::stoi(number));
    }
    return frames;
}

// Gives each test its own folder with 1.jpg, 2.jpg and back.jpg, 240x180 pixels and tagged
// "Right", so a viewer shows them upright as 180x240. Tests that check for leftovers name their
// outputs "out...", which sets them apart from the inputs.
class ComposeCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(writeScenePictures(dir, {240, 180}, ImageOrientationRight));
    }
    // Selects by the prefix "out" at position 0. An output under another name is not seen here, so
    // a new test has to keep to the prefix for its leftover checks to mean anything.
    std::vector<std::string> outputFiles() const {
        std::vector<std::string> names;
        for (const auto& name : dir.fileNames()) {
            if (name.rfind("out", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }
    TempDir dir;
};

TEST_F(ComposeCommand, WritesThePhotoMaskAndPreviews) {
    // The same files are expected with and without a background, both previews included.
    for (bool withBackground : {true, false}) {
        std::vector<std::string> arguments{"compose", dir.path("1.jpg"), dir.path("2.jpg")};
        if (withBackground) {
            arguments.push_back(dir.path("back.jpg"));
        }
        // These nine words always end the list, with empty places for the paths. The places are
        // filled by counting from the end, because the background shifts them.
        for (const char* extra : {"-o", "", "--mask-out", "", "--previews-out", "",
                                  "--analysis-resolution", "1000", "--quiet"}) {
            arguments.emplace_back(extra);
        }
        // With a background there are 13 words, so the value of -o is at 13 - 9 + 1 = 5; without
        // one there are 12 and it is at 4. A word added to the nine above must change the 9 here
        // and the offsets.
        arguments[arguments.size() - 9 + 1] = dir.path("out.jpg");
        arguments[arguments.size() - 9 + 3] = dir.path("out-mask.png");
        // This is a prefix and not a file name: the previews become out-option1.jpg and
        // out-option2.jpg.
        arguments[arguments.size() - 9 + 5] = dir.path("out-");
        const Outcome outcome = runNembrix(dir, arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors, "");  // --quiet, and stderr is not a terminal: no bar

        const auto photo = readJpegFile(dir.path("out.jpg"));
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->imageOrientation(), ImageOrientationRight);
        const auto mask = readPngFile(dir.path("out-mask.png"));
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->pixelWidth(), photo->pixelWidth());
        EXPECT_EQ(mask->pixelHeight(), photo->pixelHeight());
        EXPECT_TRUE(readJpegFile(dir.path("out-option1.jpg")));
        EXPECT_TRUE(readJpegFile(dir.path("out-option2.jpg")));
        // Compares the whole list, so an extra file fails as well as a missing one. The order
        // counts too: "out-" sorts before "out." in byte order.
        EXPECT_EQ(outputFiles(), (std::vector<std::string>{"out-mask.png", "out-option1.jpg",
                                                           "out-option2.jpg", "out.jpg"}));
        // Clears the outputs so that the second pass can't succeed on files left by the first.
        for (const auto& name : outputFiles()) {
            std::filesystem::remove(dir.path(name));
        }
    }
}

TEST_F(ComposeCommand, TheTwoOptionsArePlacementsOfEachOther) {
    const std::string one = dir.path("out1.jpg"), two = dir.path("out2.jpg");
    // Without --option the first placement is written; the second run differs from this one in
    // nothing but the option and the output name.
    ASSERT_EQ(
        runNembrix(dir, {"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o", one, "--quiet"})
            .exitCode,
        0);
    ASSERT_EQ(runNembrix(dir, {"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o", two,
                               "--option", "2", "--quiet"})
                  .exitCode,
              0);
    const auto first = readJpegFile(one), second = readJpegFile(two);
    ASSERT_TRUE(first && second);
    // The L1 norm adds up the absolute differences, so one differing value is enough to pass.
    // cv::norm also needs both photos to have the same size and type.
    EXPECT_GT(cv::norm(first->pixels(), second->pixels(), cv::NORM_L1), 0);
}

TEST_F(ComposeCommand, BadArgumentsAndInputsGiveDistinctExitCodes) {
    const std::string out = dir.path("out.jpg");
    // cv::Mat takes rows first, so this is 200x180 and differs from the 240x180 scene pictures in
    // width alone.
    cv::Mat small(180, 200, CV_8UC4, cv::Scalar(1, 2, 3, 0));
    ASSERT_TRUE(writeJpegFile(dir.path("small.jpg"), small, ImageOrientationUp));
    std::ofstream(dir.path("broken.jpg")) << "not a picture";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    // The codes fall into groups: 2 for wrong arguments, 3 for a picture that can't be read, 4 for
    // sizes that don't match and 6 for an output that can't be written. Each case has one thing
    // wrong, so the code and the message have a single cause.
    const Case cases[] = {
        {{"compose", dir.path("1.jpg"), "-o", out}, 2, "two pictures are needed"},
        {{"compose", dir.path("1.jpg"), dir.path("2.jpg")}, 2, "-o OUT.jpg is needed"},
        {{"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o", out, "--option", "3"},
         2,
         "--option must be 1 or 2"},
        {{"compose", dir.path("1.jpg"), dir.path("2.jpg"), dir.path("back.jpg"), "-o", out,
          "--option", "2"},
         2,
         "only when there is no background"},
        {{"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o", out, "--analysis-resolution",
          "700"},
         2,
         "500 or 1000"},
        {{"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o", out, "--bogus"},
         2,
         "unknown option"},
        {{"compose", dir.path("1.jpg"), dir.path("missing.jpg"), "-o", out}, 3, "can't read"},
        {{"compose", dir.path("broken.jpg"), dir.path("2.jpg"), "-o", out}, 3, "can't read"},
        {{"compose", dir.path("1.jpg"), dir.path("small.jpg"), "-o", out},
         4,
         "pictures of different sizes"},
        {{"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o", dir.path("no/such/dir/out.jpg")},
         6,
         "can't write"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runNembrix(dir, c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.message << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
        // No case may leave an output, which also lets the next case start clean without any
        // removal.
        EXPECT_TRUE(outputFiles().empty()) << c.message;
    }
}

// Each reason a picture can't be used is said, with the formats that are read.
TEST_F(ComposeCommand, UnusablePicturesAndOutputNamesSayWhy) {
    const std::string out = dir.path("out.jpg");
    // 20 rows by 40 columns, which the message gives as width by height, 40x20.
    ASSERT_TRUE(writeJpegFile(dir.path("tiny.jpg"), cv::Mat(20, 40, CV_8UC4, cv::Scalar::all(9)),
                              ImageOrientationUp));
    std::ofstream(dir.path("text.jpg")) << "not a picture";
    std::filesystem::create_directories(dir.path("folder.jpg"));
    {
        // Half of the bytes keep the start of the file, so it is still recognised as a JPEG and
        // gets the message for damage, unlike text.jpg. The block closes the input stream once the
        // bytes are read.
        std::ifstream whole(dir.path("1.jpg"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        std::ofstream(dir.path("cut.jpg"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    {
        // A PNG header announcing 10000x10000 pixels, with nothing after it.
        const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                        13,   'I',  'H', 'D', 'R',  0,    0,    0x27, 0x10, 0, 0,
                                        0x27, 0x10, 8,   2,   0,    0,    0,    0,    0,    0, 0};
        // The length is passed explicitly because the header holds zero bytes, at which writing it
        // as a string would stop.
        std::ofstream(dir.path("huge.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(header), sizeof(header));
    }
    struct Case {
        std::string input;  // as the second picture
        std::string output;
        int exitCode;
        const char* message;
    };
    // The first six cases change the second picture and the last two the output name. huge.png and
    // tiny.jpg also differ in size from 1.jpg, yet 3 is expected and not 4: the limits on a single
    // picture are applied before the pictures are compared. 10000x10000 is 100 megapixels, above
    // the 64 allowed.
    const Case cases[] = {
        {"missing.jpg", out, 3, "missing.jpg: there is no such file"},
        {"folder.jpg", out, 3, "folder.jpg: it is a folder, not a picture"},
        {"text.jpg", out, 3, "not a picture nembrix reads (it reads JPEG and PNG)"},
        {"cut.jpg", out, 3, "the JPEG file is damaged or cut short"},
        {"huge.png", out, 3, "10000x10000 pixels is more than the limit of 64 megapixels"},
        {"tiny.jpg", out, 3, "is 40x20 pixels: too small to find the subject in"},
        {"2.jpg", dir.path("out.gif"), 2,
         "must end in the kind of file to write: JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, "
         ".tiff) or WebP (.webp)"},
        {"2.jpg", dir.path("out"), 2,
         "must end in the kind of file to write: JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, "
         ".tiff) or WebP (.webp)"},
    };
    for (const auto& c : cases) {
        const Outcome outcome =
            runNembrix(dir, {"compose", dir.path("1.jpg"), dir.path(c.input), "-o", c.output});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.input << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
        EXPECT_TRUE(outputFiles().empty()) << c.input;
    }
    // The photo's name is valid here, so the refusal can come from the mask's name alone; .jpg is
    // accepted for a photo but not for a mask.
    const Outcome mask = runNembrix(dir, {"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o",
                                          out, "--mask-out", dir.path("mask.jpg")});
    EXPECT_EQ(mask.exitCode, 2);
    EXPECT_NE(mask.errors.find("must end in .png"), std::string::npos) << mask.errors;
}

TEST_F(ComposeCommand, AnOutputThatIsAlsoAnInputIsRefused) {
    std::filesystem::create_symlink(dir.path("1.jpg"), dir.path("link.jpg"));
    // A mask is written as PNG, so only a name ending in .png can reach the input through a link.
    std::filesystem::create_symlink(dir.path("1.jpg"), dir.path("link.png"));
    // Taken after the links are made, so that they count as part of the starting state.
    const auto before = dir.fileNames();
    const std::string one = dir.path("1.jpg"), two = dir.path("2.jpg");
    // The same file is reached by the same path, by a path spelled with "/./" and through symbolic
    // links, so comparing the names as text would not be enough. The effect and reencode commands
    // have to keep the same rule as compose.
    const std::vector<std::string> cases[] = {
        {"compose", one, two, "-o", one},
        {"compose", one, two, "-o", dir.root() + "/./2.jpg"},
        {"compose", one, two, "-o", dir.path("out.jpg"), "--mask-out", dir.path("link.png")},
        {"effect", "20", one, dir.path("link.jpg")},
        {"reencode", two, two},
    };
    const auto original = std::filesystem::file_size(one);
    for (const auto& arguments : cases) {
        const Outcome outcome = runNembrix(dir, arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.back() << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find("input"), std::string::npos) << outcome.errors;
    }
    // The size shows that 1.jpg was not rewritten, directly or through a link, and the names show
    // that nothing was added: in the third case out.jpg itself would have been a valid output.
    EXPECT_EQ(std::filesystem::file_size(one), original);
    EXPECT_EQ(dir.fileNames(), before);
}

TEST_F(ComposeCommand, APngOutputAndWordsAfterTheEndOfOptions) {
    // "--" ends the options: a picture may then be named "-o".
    std::filesystem::copy_file(dir.path("2.jpg"), dir.path("-o"));
    // The shell takes the folder as $1, enters it, drops it with shift and then runs the
    // executable with its arguments. The change of folder is needed because the picture "-o" is
    // given without a path; with a path in front it would not look like an option.
    const Outcome outcome =
        runNembrix(dir, {"compose", "-o", dir.path("out.png"), "--", dir.path("1.jpg"), "-o"}, {},
                   {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir.root()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const auto png = readPngFile(dir.path("out.png"));
    ASSERT_TRUE(png);
    // The pictures are tagged "Right": the PNG, which has no tag, is turned upright.
    EXPECT_GT(png->pixelHeight(), png->pixelWidth());
}

TEST_F(ComposeCommand, TheLogGoesToItsFileAndTheBarToATerminal) {
    const std::vector<std::string> compose = {"compose", dir.path("1.jpg"), dir.path("2.jpg"), "-o",
                                              dir.path("out.jpg")};
    const std::string logFile = dir.path("state/nembrix/nembrix.log");
    // Names a state folder of this test's own. The one runNembrix sets by default is shared by the
    // calls in a process, so its log could hold lines of other runs.
    const Outcome plain = runNembrix(dir, compose, {"XDG_STATE_HOME=" + dir.path("state")});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    // Standard error is no terminal here, so neither the bar nor the log lines may appear on it.
    EXPECT_EQ(plain.errors, "");
    std::ifstream stream(logFile);
    // If the log was not created, the stream yields nothing and the search below fails on an empty
    // string.
    const std::string logged(std::istreambuf_iterator<char>(stream), {});
    EXPECT_NE(logged.find("updateProgress"), std::string::npos);

    std::vector<std::string> verbose = compose;
    // A general option like this one goes before the command's name, hence the insertion at the
    // front.
    verbose.insert(verbose.begin(), "--verbose");
    const Outcome shown = runNembrix(dir, verbose);
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;
    EXPECT_NE(shown.errors.find("updateProgress"), std::string::npos);

    // On a terminal the bar is drawn from the decoding to the end, unless --quiet.
    if (std::system("command -v script >/dev/null 2>&1") != 0) {
        // Stands after the log checks so that they run on systems without "script" too; what is
        // skipped is the part about the bar.
        GTEST_SKIP() << "no 'script' to give the command a terminal";
    }
    // "script" runs the line in a pseudo-terminal: -c gives the command, -e passes on its exit
    // code, -q drops script's own messages, and /dev/null takes the recording. The words are put
    // in single quotes for the shell, so a path must not contain one. runNembrix is not used, so
    // the state and home folders are set here to keep the user's own out of it.
    const auto onTerminal = [&](bool quiet) {
        std::string line = std::string("'") + NEMBRIX_CLI + "'" + (quiet ? " --quiet" : "");
        for (const auto& word : compose) {
            line += " '" + word + "'";
        }
        return runCommand(
            "script", {"-qec", line, "/dev/null"}, dir.root(),
            {"XDG_STATE_HOME=" + dir.path("state"), "NEMBRIX_HOME=" + dir.path("home")});
    };
    const Outcome drawn = onTerminal(false);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
    // Which frames are drawn depends on the order the decoding threads finish in (the bar never
    // goes back, so a late 5 % is dropped after 10 %): what holds is a frame from the decoding
    // (at most 10 %), frames that never go back, and 100 % at the end.
    const std::vector<int> frames = barFrames(drawn.output);
    ASSERT_FALSE(frames.empty()) << drawn.output;
    EXPECT_LE(frames.front(), 10) << drawn.output;
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << drawn.output;
    EXPECT_EQ(frames.back(), 100) << drawn.output;
    // A terminal shows the bar but not the log, which needs --verbose.
    EXPECT_EQ(drawn.output.find("updateProgress"), std::string::npos);

    const Outcome quiet = onTerminal(true);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_TRUE(barFrames(quiet.output).empty()) << quiet.output;
    // --quiet takes away the bar, not the closing line about the photo.
    EXPECT_NE(quiet.output.find("pixels, orientation"), std::string::npos) << quiet.output;
}

TEST_F(ComposeCommand, MixedOrientationTagsGiveOneWarning) {
    const auto picture = readJpegFile(dir.path("2.jpg"));
    ASSERT_TRUE(picture);
    // The same pixels under another tag: the stored sizes still match, so the command gets past
    // the size check and the tag is what remains to complain about.
    ASSERT_TRUE(writeJpegFile(dir.path("2up.jpg"), picture->pixels(), ImageOrientationUp));
    const Outcome outcome = runNembrix(dir, {"compose", dir.path("1.jpg"), dir.path("2up.jpg"),
                                             dir.path("back.jpg"), "-o", dir.path("out.jpg")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // Comparing the whole text proves that there is one warning and no more, although two pictures
    // disagree with 2up.jpg. The paths appear as they were given.
    EXPECT_EQ(outcome.errors, "nembrix: warning: the pictures carry different orientation tags (" +
                                  dir.path("1.jpg") + " Right, " + dir.path("2up.jpg") + " Up, " +
                                  dir.path("back.jpg") + " Right); the first picture's is used\n");
}

TEST_F(ComposeCommand, InterruptAtAnyMomentLeavesNoPartialOutput) {
    // Larger than the fixture's pictures, so that the work lasts longer and more of the delays
    // below fall within it.
    const SyntheticScene scene = makeSyntheticScene({960, 720});
    ASSERT_TRUE(writeJpegFile(dir.path("big1.jpg"), scene.picture1, ImageOrientationUp));
    ASSERT_TRUE(writeJpegFile(dir.path("big2.jpg"), scene.picture2, ImageOrientationUp));
    ASSERT_TRUE(writeJpegFile(dir.path("bigback.jpg"), scene.background, ImageOrientationUp));
    const auto before = dir.fileNames();
    // Whenever Ctrl-C arrives (before the handler, during the analysis, while writing or after
    // the end), the photo is either complete or absent, and nothing else is left behind.
    for (const char* delay : {"0.02", "0.1", "0.3", "0.6", "1.2"}) {
        const std::string out = dir.path("out.jpg");
        // timeout sends SIGINT after the delay. With --preserve-status it returns the command's
        // own status instead of 124, which the checks below depend on; a command that ends earlier
        // returns its status as usual.
        const Outcome outcome =
            runNembrix(dir,
                       {"--quiet", "compose", dir.path("big1.jpg"), dir.path("big2.jpg"),
                        dir.path("bigback.jpg"), "-o", out},
                       {}, {"timeout", "--preserve-status", "-s", "INT", delay});
        const bool written = std::filesystem::exists(out);
        // Code 0 promises a complete photo: it has to exist, decode and have about the full width
        // of 960.
        if (outcome.exitCode == 0) {
            ASSERT_TRUE(written) << delay;
            const auto photo = readJpegFile(out);
            ASSERT_TRUE(photo) << delay;
            EXPECT_GT(photo->pixelWidth(), 900);
        } else {
            // 5 is the command's own code for an interrupted run. 128 + SIGINT is 130, the status
            // when the signal itself ends the process, as it does before a handler is in place.
            EXPECT_TRUE(outcome.exitCode == 5 || outcome.exitCode == 128 + SIGINT)
                << delay << ": " << outcome.exitCode << " " << outcome.errors;
            EXPECT_FALSE(written) << delay;
        }
        // Removing a file that doesn't exist is no error, so this serves both outcomes. With the
        // photo gone the folder must hold what it held before, and a temporary file left behind
        // would show.
        std::filesystem::remove(out);
        EXPECT_EQ(dir.fileNames(), before) << delay;
    }
}

TEST_F(ComposeCommand, OddPicturesGiveASoundResult) {
    struct Case {
        const char* name;
        cv::Mat picture;
        cv::Size expected;
    };
    // One channel instead of four, filled with noise from 0 to 254, since the upper bound of randu
    // is exclusive.
    cv::Mat grey(90, 120, CV_8UC1);
    cv::randu(grey, 0, 255);
    // The sizes in cv::Mat are rows first, the expected ones width first. 2000 is the largest
    // width kept as it is; 4000x60 is halved to 2000x30, which keeps the proportions.
    const Case cases[] = {
        {"flat", cv::Mat(90, 120, CV_8UC4, cv::Scalar(90, 100, 110, 0)), {120, 90}},
        {"black", cv::Mat(90, 120, CV_8UC4, cv::Scalar::all(0)), {120, 90}},
        {"grey", grey, {120, 90}},
        {"2000 wide", cv::Mat(60, 2000, CV_8UC4, cv::Scalar(90, 100, 110, 0)), {2000, 60}},
        {"4000 wide", cv::Mat(60, 4000, CV_8UC4, cv::Scalar(90, 100, 110, 0)), {2000, 30}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeJpegFile(dir.path("a.jpg"), c.picture, ImageOrientationUp));
        const std::string out = dir.path("out.jpg");
        // One file serves as both pictures and as the background, so there is no difference
        // between them from which a subject could be found. The command still has to succeed and
        // give a photo of the expected size.
        const Outcome outcome = runNembrix(dir, {"--verbose", "compose", dir.path("a.jpg"),
                                                 dir.path("a.jpg"), dir.path("a.jpg"), "-o", out});
        // The verbose log goes to standard error, so a failure prints just its first 2000
        // characters.
        ASSERT_EQ(outcome.exitCode, 0) << c.name << "\n" << outcome.errors.substr(0, 2000);
        const auto photo = readJpegFile(out);
        ASSERT_TRUE(photo) << c.name;
        EXPECT_EQ(cv::Size(photo->pixelWidth(), photo->pixelHeight()), c.expected) << c.name;
        // The log line shows that the smaller size comes from scaling the input down; it can be
        // searched for here because of --verbose.
        if (std::string(c.name) == "4000 wide") {
            EXPECT_NE(outcome.errors.find("processCapturedImage: rescaling image to 2000.000000 x "
                                          "30.000000 pixels"),
                      std::string::npos);
        }
        std::filesystem::remove(out);
    }
}

TEST_F(ComposeCommand, APhotoThatCannotBeWrittenTakesBackTheMaskAndNamesTheCause) {
    const std::vector<std::string> compose = {
        "compose", dir.path("1.jpg"),   dir.path("2.jpg"), dir.path("back.jpg"),
        "-o",      dir.path("out.jpg"), "--mask-out",      dir.path("out-mask.png")};
    // A run without a limit comes first, to measure how large the two files get.
    ASSERT_EQ(runNembrix(dir, compose).exitCode, 0);
    const auto photo = std::filesystem::file_size(dir.path("out.jpg"));
    const auto mask = std::filesystem::file_size(dir.path("out-mask.png"));
    // The limit is set midway between the sizes. A gap of more than 2048 bytes puts the middle
    // more than 1024 above the mask, and rounding down to blocks of 512 loses less than 512 of
    // that, so the mask still fits.
    ASSERT_GT(photo, mask + 2048) << "the mask no longer fits where the photo does not";
    std::filesystem::remove(dir.path("out.jpg"));
    std::filesystem::remove(dir.path("out-mask.png"));

    // A file-size limit between the two, as a disk that fills after the mask: the write fails
    // instead of killing the command.
    const std::string limited = "trap '' XFSZ; ulimit -f " + std::to_string((mask + photo) / 1024) +
                                " && exec \"$0\" \"$@\"";
    // ulimit -f counts blocks of 512 bytes in a POSIX shell, so dividing the sum by 1024 gives
    // half of it: 2000 and 10000 bytes give 11 blocks, or 5632 bytes. An ignored signal stays
    // ignored across exec, so a write past the limit returns an error to the command. $0 is the
    // executable, the first word after the script.
    const Outcome outcome = runNembrix(dir, compose, {}, {"sh", "-c", limited});
    EXPECT_EQ(outcome.exitCode, 6) << outcome.errors;
    EXPECT_NE(outcome.errors.find("can't write " + dir.path("out.jpg") + ": the disk is full"),
              std::string::npos)
        << outcome.errors;
    // The mask fits under the limit, so an empty list means that it was removed again once the
    // photo failed.
    EXPECT_EQ(outputFiles(), std::vector<std::string>{}) << "a partial result was left";
}

// A picture's size is read from its header before anything is decoded: a large one of another
// size is refused at once. The file below is a header only, so decoding it would fail otherwise.
TEST_F(ComposeCommand, PicturesOfAnotherSizeAreRefusedFromTheirHeaders) {
    const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                    13,   'I',  'H', 'D', 'R',  0,    0,    0x1f, 0x40, 0, 0,
                                    0x1f, 0x40, 8,   2,   0,    0,    0,    0,    0,    0, 0};
    std::ofstream(dir.path("large.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(header), sizeof header);
    // Two commands that take pictures must both refuse the pair. 8000x8000 is exactly 64 million
    // pixels and so not above the limit for one picture, which leaves the difference in size as
    // the reason, with code 4 and not 3. The gallery gets a home inside the test's folder.
    const std::vector<std::string> commands[] = {
        {"compose", dir.path("1.jpg"), dir.path("large.png"), "-o", dir.path("out.jpg")},
        {"--home", dir.path("home"), "gallery", "add", dir.path("1.jpg"), dir.path("large.png")},
    };
    for (const auto& command : commands) {
        const Outcome outcome = runNembrix(dir, command);
        EXPECT_EQ(outcome.exitCode, 4) << outcome.errors;
        EXPECT_NE(outcome.errors.find("pictures of different sizes: " + dir.path("1.jpg")),
                  std::string::npos)
            << outcome.errors;
        // The message has to give the size found in the header as well as the path, so the user
        // can tell which picture doesn't match.
        EXPECT_NE(outcome.errors.find(dir.path("large.png") + " is 8000x8000"), std::string::npos)
            << outcome.errors;
    }
    EXPECT_TRUE(outputFiles().empty());
}

}  // namespace
}  // namespace nembrix
