// `nembrix gallery add | open | export` run as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageProcessing/SyntheticScene.h"
#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "common/Paths.h"
#include "effects/ESEffectsQueue.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"

using namespace nembrix;

namespace {

// Each test gets its own scratch folder with fresh pictures and an empty home, so the first set
// added is always index 0.
class GalleryImageSetCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pictures are wider than high but tagged "Right", which lets the export test tell
        // turned pixels from a copied tag.
        ASSERT_TRUE(writeScenePictures(dir, {320, 240}, ImageOrientationRight));
        makeDirectories(home());
    }

    std::string home() const { return dir.path("home"); }

    CommandOutcome nembrix(std::vector<std::string> arguments) {
        // The list is taken by value, so the words put in front don't reach the caller's own list,
        // which the failure messages still use.
        arguments.insert(arguments.begin(), {"--home", home(), "--quiet", "gallery"});
        return runNembrix(dir, arguments);
    }

    TempDir dir;
};

// Share of pixels whose red >= green >= blue: what a sepia tone gives everywhere.
double sepiaShare(const cv::Mat& rgbx) {
    int sepia = 0;
    for (int y = 0; y < rgbx.rows; ++y) {
        for (int x = 0; x < rgbx.cols; ++x) {
            const auto p = rgbx.at<cv::Vec4b>(y, x);
            // The margin of 2 absorbs JPEG rounding: 100, 101, 103 still counts, while 100, 103,
            // 90 does not. The sums are made as int, so 255 + 2 doesn't wrap around.
            sepia += (p[0] + 2 >= p[1] && p[1] + 2 >= p[2]) ? 1 : 0;
        }
    }
    return static_cast<double>(sepia) / static_cast<double>(rgbx.total());
}

}  // namespace

// Exports the same set before, during and after the effect, so that each picture is judged against
// the others. The plain export has to come first, because the effect is stored with the set.
TEST_F(GalleryImageSetCommand, AddOpenWithSepiaAndExport) {
    const auto added = nembrix({"add", dir.path("1.jpg"), dir.path("2.jpg"), dir.path("back.jpg")});
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    // The index of the new set is all that stdout holds, so a script can pass it straight to open
    // or export.
    EXPECT_EQ(added.output, "0\n");
    {
        // The inner block closes this store before the next command opens the same home.
        ESImageDatabase store(home());
        ASSERT_EQ(store.getNumImages(), 1);
        for (int kind = 1; kind <= 11; ++kind) {
            EXPECT_TRUE(fileExists(*store.getImageAt(0)->fileNameFor(kind))) << kind;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(home())) {
        EXPECT_EQ(entry.path().filename().string().rfind("captures-", 0), std::string::npos)
            << "temporary captures left: " << entry.path();
    }

    const auto plain = nembrix({"export", "0", dir.path("plain.jpg")});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    const auto opened = nembrix({"open", "0", "--effect", "20:1"});
    ASSERT_EQ(opened.exitCode, 0) << opened.errors;
    const auto exported = nembrix({"export", "0", dir.path("sepia.jpg")});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;

    const auto before = readJpegFile(dir.path("plain.jpg"));
    const auto after = readJpegFile(dir.path("sepia.jpg"));
    ASSERT_TRUE(before && after);
    // Exported upright: the stored picture was tagged "Right", so the sides are exchanged.
    EXPECT_EQ(after->imageOrientation(), ImageOrientationUp);
    EXPECT_GT(after->pixelHeight(), after->pixelWidth());
    // The plain picture must fall clearly short of a sepia tone; otherwise the high share below
    // would prove nothing about the effect.
    EXPECT_LT(sepiaShare(before->pixels()), 0.9);
    EXPECT_GT(sepiaShare(after->pixels()), 0.99);

    // Removing the effect again brings the colours back.
    ASSERT_EQ(nembrix({"open", "0", "--no-effect"}).exitCode, 0);
    ASSERT_EQ(nembrix({"export", "0", dir.path("again.jpg")}).exitCode, 0);
    EXPECT_LT(sepiaShare(readJpegFile(dir.path("again.jpg"))->pixels()), 0.9);
}

TEST_F(GalleryImageSetCommand, BadRequestsGiveTheirExitCodes) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // 80 wide and 100 high, unlike the 320 by 240 scene pictures, to get the exit code for sizes
    // that don't match.
    cv::Mat small(100, 80, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(writeJpegFile(dir.path("small.jpg"), small, ImageOrientationUp));
    ASSERT_TRUE(writeJpegFile(dir.path("tiny.jpg"), cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(5)),
                              ImageOrientationUp));
    // Exit 2 is for wrong arguments, 3 for an unusable picture file, 4 for sizes that don't match
    // and 1 for a set that isn't there. The home stays empty throughout, so the pairs with index 0
    // also show the order of the checks: a wrong effect value or output name gives 2 before the
    // missing set can give 1.
    const Case cases[] = {
        {{"add", dir.path("1.jpg")}, 2},
        {{"add", dir.path("1.jpg"), dir.path("2.jpg"), "--option", "3"}, 2},
        {{"add", dir.path("1.jpg"), dir.path("2.jpg"), dir.path("back.jpg"), "--option", "2"}, 2},
        {{"add", dir.path("1.jpg"), dir.path("2.jpg"), "--effect", "1"}, 2},
        {{"add", dir.path("1.jpg"), dir.path("missing.jpg")}, 3},
        {{"add", dir.path("1.jpg"), dir.path("small.jpg")}, 4},
        {{"add", dir.path("1.jpg"), dir.path("tiny.jpg")}, 3},
        {{"add", dir.path("1.jpg"), dir.path("2.jpg"), "--effect", "Sepia Tone:1000"}, 2},
        {{"open", "0", "--effect", "PosterizeEffect:50"}, 2},
        {{"export", "0", dir.path("out.gif")}, 2},
        {{"open", "0"}, 1},
        {{"open", "x"}, 2},
        {{"open", "0", "--effect", "20", "--no-effect"}, 2},
        {{"export", "0", dir.path("out.jpg")}, 1},
    };
    for (const auto& c : cases) {
        const auto outcome = nembrix(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments[0] << " " << outcome.errors;
        // Even with --quiet, a failure has to say what went wrong.
        EXPECT_FALSE(outcome.errors.empty());
    }
    EXPECT_FALSE(fileExists(dir.path("out.jpg")));
    // Checked once after all the rows: none of the refused adds may have left a set behind.
    EXPECT_EQ(ESImageDatabase(home()).getNumImages(), 0);
}

TEST_F(GalleryImageSetCommand, OpenReplacesTheMaskOnlyWithAFullSizeOne) {
    ASSERT_EQ(nembrix({"add", dir.path("1.jpg"), dir.path("2.jpg")}).exitCode, 0);
    ESImageDatabase store(home());
    const std::string maskFile = *store.getImageAt(0)->fileNameFor(kBlendedMaskFile);
    // Read before any reopening, as the size the replacement must have.
    const cv::Mat stored = readJpegFile(maskFile)->CVGrayscaleMat();

    ASSERT_TRUE(writeJpegFile(dir.path("wrong.jpg"), cv::Mat(10, 10, CV_8UC1, cv::Scalar(0)),
                              ImageOrientationUp));
    // A 10 by 10 mask doesn't cover the stored size and is refused with the code for sizes that
    // don't match.
    EXPECT_EQ(nembrix({"open", "0", "--mask", dir.path("wrong.jpg")}).exitCode, 4);

    // An all-255 mask shows picture 2 everywhere.
    ASSERT_TRUE(writeJpegFile(dir.path("white.jpg"),
                              cv::Mat(stored.size(), CV_8UC1, cv::Scalar(255)),
                              ImageOrientationUp));
    const auto opened = nembrix({"open", "0", "--mask", dir.path("white.jpg")});
    ASSERT_EQ(opened.exitCode, 0) << opened.errors;
    // Read again from the same path, because the new mask takes the place of the old file.
    const cv::Mat replaced = readJpegFile(maskFile)->CVGrayscaleMat();
    EXPECT_EQ(replaced.size(), stored.size());
    // Slightly under 255 to leave room for JPEG loss.
    EXPECT_GE(cv::mean(replaced)[0], 254.0);
}

TEST_F(GalleryImageSetCommand, OptionChoosesThePlacementOfATwoShotSet) {
    ASSERT_EQ(nembrix({"add", dir.path("1.jpg"), dir.path("2.jpg")}).exitCode, 0);
    // The same two pictures again, so the option is all that can make the second set's mask
    // differ.
    ASSERT_EQ(nembrix({"add", dir.path("1.jpg"), dir.path("2.jpg"), "--option", "2"}).exitCode, 0);
    ESImageDatabase store(home());
    ASSERT_EQ(store.getNumImages(), 2);
    const cv::Mat first =
        readJpegFile(*store.getImageAt(0)->fileNameFor(kBlendedMaskFile))->CVGrayscaleMat();
    const cv::Mat second =
        readJpegFile(*store.getImageAt(1)->fileNameFor(kBlendedMaskFile))->CVGrayscaleMat();
    // Adding the masks below needs equal sizes, so a mismatch ends the test here.
    ASSERT_EQ(first.size(), second.size());
    // The two placements are complementary: where one shows picture 2 the other shows picture 1.
    cv::Mat sum;
    // The sum is kept in 16 bits. In 8 bits 255 + 255 would be cut to 255, and two masks that
    // overlap would look complementary.
    cv::add(first, second, sum, cv::noArray(), CV_16U);
    EXPECT_NEAR(cv::mean(sum)[0], 255.0, 8.0);
    // Two evenly grey masks of about 128 would also add up to 255, so the masks must differ as
    // well, by more than 20 levels per pixel on average.
    EXPECT_GT(cv::norm(first, second, cv::NORM_L1) / static_cast<double>(first.total()), 20.0);
}

TEST_F(GalleryImageSetCommand, AnEffectWithoutAValueGetsItsDefault) {
    // Code, stored name or display name; without ":VALUE" the slider's default, as `nembrix
    // effect` gives it.
    struct Case {
        std::vector<std::string> effect;
        EffectType code;
        float value;
    };
    const Case cases[] = {
        {{"--effect", "20"}, 20, 1.0f},
        {{"--effect", "Sepia Tone"}, 20, 1.0f},
        {{"--effect", "PosterizeEffect"}, 48, 10.0f},
        {{"--effect", "48:4"}, 48, 4.0f},
    };
    // Each case adds one more set, so case n is found at index n.
    int index = 0;
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"add", dir.path("1.jpg"), dir.path("2.jpg"),
                                              dir.path("back.jpg")};
        arguments.insert(arguments.end(), c.effect.begin(), c.effect.end());
        const auto added = nembrix(arguments);
        ASSERT_EQ(added.exitCode, 0) << c.effect[1] << " " << added.errors;
        // Opened anew for each case, after the command has finished, so that it includes the set
        // just added.
        ESImageDatabase store(home());
        // The queue file is read back directly, so the test sees the effect as stored and not as
        // the picture shows it.
        const auto queue =
            ESEffectsQueue::queueForItem(*store.getImageAt(index++)->fileNameFor(kEffectQueueFile));
        EXPECT_EQ(queue->getFilterType(), c.code) << c.effect[1];
        EXPECT_FLOAT_EQ(queue->getFilterValue(), c.value) << c.effect[1];
    }
    // Reopening with a bare code keeps the effect at its default too.
    ASSERT_EQ(nembrix({"open", "0", "--effect", "SepiaEffect"}).exitCode, 0);
    ESImageDatabase store(home());
    EXPECT_FLOAT_EQ(
        ESEffectsQueue::queueForItem(*store.getImageAt(0)->fileNameFor(kEffectQueueFile))
            ->getFilterValue(),
        1.0f);
}
