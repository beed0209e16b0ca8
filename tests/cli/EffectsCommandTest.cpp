/*
 * Runs the effects and effect commands as a user would and checks the list they print, the
 * pictures they write and the arguments they refuse. The effect tests write a small picture of one
 * colour into a scratch folder, run the program on it and decode the result, so a single pixel is
 * enough to judge the effect. JPEG results are compared with a small tolerance, PNG results
 * exactly. After refused runs the folder must hold the input alone, so those checks come before
 * any run that succeeds.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/CliRunner.h"
#include "effects/EffectTestSupport.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"

namespace nembrix {
namespace {

// `nembrix ARGUMENTS`, the words split at spaces.
CommandOutcome runCli(const TempDir& dir, const std::string& arguments) {
    // A name with a space in it, such as "color invert", would fall apart into two words here, so
    // that case calls runNembrix with its words already separate.
    return runNembrix(dir, wordsOf(arguments));
}

// The first column is the position in the list and the second the effect's code, and the two
// differ: Posterize stands at 21 but has code 48. The numbers after the name are the slider's
// minimum, maximum and default, with "-" for an effect without a slider.
TEST(EffectsCommand, ListsTheOfferedEffectsInPickerOrder) {
    TempDir dir;
    const CommandOutcome result = runCli(dir, "effects");
    ASSERT_EQ(result.exitCode, 0);
    const auto listed = outputLines(result.output);
    // Stops the test on a wrong count, since the lines below index up to 23.
    ASSERT_EQ(listed.size(), 24u);
    EXPECT_EQ(listed[0], "0\t0\tNo effect\t-\t-\t-\tPassThroughEffect");
    EXPECT_EQ(listed[5], "5\t23\tSoft Elegance\t-\t-\t-\tSoftEleganceEffect");
    EXPECT_EQ(listed[9], "9\t19\tHaze\t-0.2\t0.2\t0.2\tHazeEffect");
    EXPECT_EQ(listed[21], "21\t48\tPosterize\t1\t20\t10\tPosterizeEffect");
    EXPECT_EQ(listed[23], "23\t52\tKuwahara\t-\t-\t-\tKuwaharaRadius3Effect");
}

// Compares the three colour channels and leaves the fourth out.
void expectColourNear(const cv::Vec4b& actual, const cv::Vec3b& expected) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 1) << "channel " << c;
    }
}

class EffectCommandTest : public ::testing::Test {
  protected:
    std::string writeInput(const cv::Vec4b& colour, ImageOrientation orientation) {
        const std::string path = dir_.path("in.jpg");
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a method
        // returning a string can't do.
        EXPECT_TRUE(writeJpegFile(path, testing::uniformPicture(16, 8, colour), orientation));
        return path;
    }
    Picture readOutput() {
        auto picture = readJpegFile(dir_.path("out.jpg"));
        EXPECT_TRUE(picture);
        // A file that can't be decoded has already failed the test above; the empty picture avoids
        // reading a value that isn't there.
        return picture ? *picture : Picture();
    }
    TempDir dir_;
};

// The picture is 16 by 8, so a width of 16 shows that the pixels were not turned while the "Right"
// tag was carried over.
TEST_F(EffectCommandTest, SepiaOfWhiteAtFullIntensityKeepsTheTag) {
    const std::string in = writeInput({255, 255, 255, 255}, ImageOrientationRight);
    const CommandOutcome result =
        runCli(dir_, "effect 20 " + in + " " + dir_.path("out.jpg") + " --value 1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const Picture out = readOutput();
    EXPECT_EQ(out.imageOrientation(), ImageOrientationRight);
    EXPECT_EQ(out.pixelWidth(), 16);
    // JPEG's colour conversion may move a channel by one level.
    expectColourNear(out.pixels().at<cv::Vec4b>(3, 3), {255, 255, 204});

    // A PNG output keeps the exact values.
    ASSERT_EQ(runCli(dir_, "effect SepiaEffect " + in + " " + dir_.path("out.png") + " --value 1")
                  .exitCode,
              0);
    const auto png = readPngFile(dir_.path("out.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixels().at<cv::Vec4b>(3, 3), cv::Vec4b(255, 255, 204, 255));
}

TEST_F(EffectCommandTest, InvertAndPosterizeByStoredName) {
    const std::string in = writeInput({10, 100, 200, 255}, ImageOrientationUp);
    ASSERT_EQ(runCli(dir_, "effect ColorInvertEffect " + in + " " + dir_.path("out.jpg")).exitCode,
              0);
    // Inverting takes each channel from 255: 10, 100 and 200 become 245, 155 and 55.
    expectColourNear(readOutput().pixels().at<cv::Vec4b>(4, 4), {245, 155, 55});

    // The option may also stand before the file names. At value 1 each channel goes to the nearer
    // end of its range: 10 and 100 to 0, 200 to 255.
    ASSERT_EQ(runCli(dir_, "effect PosterizeEffect --value 1 " + in + " " + dir_.path("out.jpg"))
                  .exitCode,
              0);
    expectColourNear(readOutput().pixels().at<cv::Vec4b>(4, 4), {0, 0, 255});

    // A display name, in any letter case, names the effect too.
    const auto byDisplayName =
        runNembrix(dir_, {"effect", "color invert", in, dir_.path("out.jpg")});
    ASSERT_EQ(byDisplayName.exitCode, 0) << byDisplayName.errors;
    expectColourNear(readOutput().pixels().at<cv::Vec4b>(4, 4), {245, 155, 55});
}

TEST_F(EffectCommandTest, BadArgumentsAreRefused) {
    const std::string in = writeInput({10, 100, 200, 255}, ImageOrientationUp);
    const std::string out = dir_.path("out.jpg");
    EXPECT_EQ(runCli(dir_, "effect 1 " + in + " " + out).exitCode, 2);         // not buildable
    EXPECT_EQ(runCli(dir_, "effect Whatever " + in + " " + out).exitCode, 2);  // unknown name
    // "nan" is neither below the minimum nor above the maximum when compared, so a plain range
    // check would let it pass.
    EXPECT_EQ(runCli(dir_, "effect 19 " + in + " " + out + " --value nan").exitCode, 2);
    EXPECT_EQ(runCli(dir_, "effect 19 " + in + " " + out + " --value").exitCode, 2);
    EXPECT_EQ(runCli(dir_, "effect 19 " + in).exitCode, 2);
    // Exit 3 is for an input that can't be read, 6 for an output that can't be written and 2 for
    // wrong arguments.
    EXPECT_EQ(runCli(dir_, "effect 19 " + dir_.path("none.jpg") + " " + out).exitCode, 3);
    EXPECT_EQ(runCli(dir_, "effect 19 " + in + " " + dir_.path("no/out.jpg")).exitCode, 6);
    EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"in.jpg"});
    EXPECT_EQ(runCli(dir_, "effects extra").exitCode, 2);
}

TEST_F(EffectCommandTest, ValuesOffTheSliderAndUnknownOutputNamesAreRefused) {
    const std::string in = writeInput({10, 100, 200, 255}, ImageOrientationUp);
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"effect 20 " + in + " " + dir_.path("out.jpg") + " --value 1000",
         "Sepia Tone takes values from 0 to 1, not 1000"},
        {"effect 48 " + in + " " + dir_.path("out.jpg") + " --value 0",
         "takes values from 1 to 20, not 0"},
        {"effect 20 " + in + " " + dir_.path("out.gif"),
         "must end in the kind of file to write: JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, "
         ".tiff) or WebP (.webp)"},
    };
    for (const auto& c : cases) {
        const CommandOutcome outcome = runCli(dir_, c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.arguments;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    }
    // Has to come before the accepted run below, which creates out.jpg.
    EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"in.jpg"});
    // The ends of the slider are values like any other.
    EXPECT_EQ(runCli(dir_, "effect 20 " + in + " " + dir_.path("out.jpg") + " --value 0").exitCode,
              0);
}

}  // namespace
}  // namespace nembrix
