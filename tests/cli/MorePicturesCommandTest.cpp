// `compose` and `gallery add | open | check | delete` with three to five subject pictures, run as
// a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {
namespace {

// Drives compose and the gallery commands over one synthetic scene of 320 by 240 and checks exit
// codes, messages and the files left on disk. The fixture writes the pictures anew for each test
// into a temporary directory and keeps the gallery in a home folder below it. Photos and masks get
// names that begin with "out", which is how outputFiles() tells them from the inputs. Refused
// calls must leave neither an output nor a stored set; accepted ones are checked by their pixels,
// file sizes and the gallery's own check.
const cv::Size kSize{320, 240};

class MorePicturesCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(writeScenePicturesOf(5, dir, kSize, ImageOrientationUp));
        // A sixth picture that exists and can be read, so a refusal of six comes from their number
        // and not from a missing file.
        std::filesystem::copy_file(dir.path("3.jpg"), dir.path("6.jpg"));
        // cv::Mat takes rows first, so this picture is 200 wide and 180 high. It is a valid JPEG,
        // which leaves its size as the reason to refuse it.
        ASSERT_TRUE(writeJpegFile(dir.path("small.jpg"),
                                  cv::Mat(180, 200, CV_8UC4, cv::Scalar(1, 2, 3, 0)),
                                  ImageOrientationUp));
        makeDirectories(home());
    }

    std::string home() const { return dir.path("home"); }
    // Paths from 1.jpg up to the given count, in order: pictures(3) gives 1.jpg, 2.jpg and 3.jpg.
    // SetUp writes files for counts up to 6.
    std::vector<std::string> pictures(int count) const {
        std::vector<std::string> paths;
        for (int which = 1; which <= count; ++which) {
            paths.push_back(dir.path(std::to_string(which) + ".jpg"));
        }
        return paths;
    }
    // Takes the words by value because it puts the global ones in front: {"check"} becomes --home
    // HOME --quiet gallery check.
    CommandOutcome gallery(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--home", home(), "--quiet", "gallery"});
        return runNembrix(dir, arguments);
    }
    // rfind with position 0 matches only at the start of a name. The order is that of fileNames(),
    // and the test of three pictures compares it with a sorted list.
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

// Mean of a square of the picture around `centre` (the subjects' stripes repeat every 12 rows,
// so a 12-pixel square averages them whatever the crop's offset).
cv::Scalar meanAround(const cv::Mat& picture, cv::Point centre) {
    // The square reaches 6 pixels left of and above the centre, so the centre must lie at least 6
    // pixels inside each edge; OpenCV throws for a rectangle that leaves the picture.
    return cv::mean(picture(cv::Rect(centre - cv::Point(6, 6), cv::Size(12, 12))));
}

// Each case runs through compose and through gallery add, except the one marked composeOnly: 11
// cases make 21 runs. The message is looked for as a part of the error text, so a case may give
// just its beginning or its end.
TEST_F(MorePicturesCommand, ArgumentsThatMakeNoSetAreRefused) {
    struct Case {
        int pictures;                    // PICTURE words
        std::vector<std::string> extra;  // after them
        int exitCode;
        const char* message;
        // Cases that hold for both commands leave this out and get false.
        bool composeOnly = false;
    };
    const std::string back = dir.path("back.jpg");
    // Six pictures are reached in two ways, by the count alone and by five plus an extra word.
    // Among these cases, exit code 2 stands for words that don't fit together, 3 for a picture
    // that can't be read and 4 for pictures of different sizes.
    const Case cases[] = {
        {6, {"--background", back}, 2, "at most five pictures, 6 given"},
        {5, {dir.path("6.jpg"), "--background", back}, 2, "at most five pictures, 6 given"},
        {4, {}, 2, "more than two pictures need the empty scene: --background"},
        {5, {}, 2, "more than two pictures need the empty scene"},
        {1, {"--background", back}, 2, "two pictures are needed"},
        {3, {"--background", back, "--option", "1"}, 2, "only for two pictures"},
        {2, {"--background", back, "--option", "2"}, 2, "only when there is no background"},
        {3,
         {"--background", back, "--previews-out", dir.path("out-")},
         2,
         "placements of two pictures only",
         true},
        {3, {"--background", dir.path("small.jpg")}, 4, "different sizes"},
        {3, {"--background", dir.path("missing.jpg")}, 3, "can't read"},
        {2, {dir.path("3.jpg"), dir.path("small.jpg"), "--background", back}, 4, "different sizes"},
    };
    for (const auto& c : cases) {
        for (const bool compose : {true, false}) {
            if (c.composeOnly && !compose) {
                continue;
            }
            std::vector<std::string> arguments = pictures(c.pictures);
            arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
            CommandOutcome outcome;
            if (compose) {
                arguments.insert(arguments.begin(), "compose");
                arguments.insert(arguments.end(), {"-o", dir.path("out.jpg")});
                outcome = runNembrix(dir, arguments);
            } else {
                arguments.insert(arguments.begin(), "add");
                outcome = gallery(arguments);
            }
            const std::string shown = (compose ? "compose: " : "add: ") + std::string(c.message);
            EXPECT_EQ(outcome.exitCode, c.exitCode) << shown << "\n" << outcome.errors;
            EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << shown << "\n"
                                                                         << outcome.errors;
            // Finds out.jpg as well as anything written under the previews' prefix "out-". The
            // directory is shared by all the cases, so a file left by one would fail the later
            // ones too.
            EXPECT_TRUE(outputFiles().empty()) << shown;
        }
    }
    // Counted once after the loop: a set stored by even one of the refused adds would show here.
    EXPECT_EQ(ESImageDatabase(home()).getNumImages(), 0);
}

TEST_F(MorePicturesCommand, BackgroundAsThirdWordOrOptionIsTheSameSetOfTwo) {
    const auto positional =
        runNembrix(dir, {"compose", pictures(2)[0], pictures(2)[1], dir.path("back.jpg"), "-o",
                         dir.path("out-positional.jpg")});
    ASSERT_EQ(positional.exitCode, 0) << positional.errors;
    const auto named =
        runNembrix(dir, {"compose", pictures(2)[0], "--background", dir.path("back.jpg"),
                         pictures(2)[1], "-o", dir.path("out-named.jpg")});
    ASSERT_EQ(named.exitCode, 0) << named.errors;
    // The bytes are compared, not just the pixels, so the place of --background among the words,
    // here between the two pictures, must make no difference at all to the file.
    EXPECT_EQ(readFileBytes(dir.path("out-positional.jpg")),
              readFileBytes(dir.path("out-named.jpg")));
}

TEST_F(MorePicturesCommand, ComposesThreePicturesWithAMaskLayerEach) {
    std::vector<std::string> arguments = {"compose"};
    for (const auto& path : pictures(3)) {
        arguments.push_back(path);
    }
    arguments.insert(arguments.end(),
                     {"--background", dir.path("back.jpg"), "-o", dir.path("out.jpg"), "--mask-out",
                      dir.path("out-mask.png")});
    const auto outcome = runNembrix(dir, arguments);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // --mask-out names the layer of picture 2; the layer of picture 3 gets a 3 before the ending,
    // and picture 1 has none.
    EXPECT_EQ(outputFiles(),
              (std::vector<std::string>{"out-mask.png", "out-mask3.png", "out.jpg"}));
    const auto photo = readJpegFile(dir.path("out.jpg"));
    const auto layer2 = readPngFile(dir.path("out-mask.png"));
    const auto layer3 = readPngFile(dir.path("out-mask3.png"));
    ASSERT_TRUE(photo && layer2 && layer3);
    EXPECT_EQ(layer3->pixels().size(), photo->pixels().size());
    EXPECT_EQ(layer2->pixels().size(), photo->pixels().size());
    // The photo may lose some width, but less than a tenth: 320 * 9 / 10 is 288, so 289 is the
    // narrowest that passes.
    EXPECT_GT(photo->pixelWidth(), kSize.width * 9 / 10);

    // Each subject shows in the photo where it stood, and only its own layer covers it.
    const SyntheticScene scene = makeSyntheticScene(kSize);
    // Element 0 is picture 3, the same numbering by which writeScenePicturesOf wrote 3.jpg.
    const cv::Mat third = extraAppearances(scene, 3)[0];
    const int w = kSize.width, h = kSize.height;
    // In whole pixels A is at (86, 120), B at (230, 124) and C at (160, 48). These are places in
    // the uncropped scene, used unchanged in the photo and its layers.
    const cv::Point subjectA(w * 27 / 100, h / 2), subjectB(w * 72 / 100, h * 52 / 100),
        subjectC(w / 2, h / 5);
    const struct {
        const char* what;
        cv::Point at;
        const cv::Mat& source;
        int inLayer2;  // -1: either (layer 3 decides there)
        bool inLayer3;
    } subjects[] = {{"A", subjectA, scene.truth, 0, false},
                    {"B", subjectB, scene.truth, 1, false},
                    {"C", subjectC, third, -1, true}};
    const cv::Mat grey2 = layer2->CVGrayscaleMat(), grey3 = layer3->CVGrayscaleMat();
    for (const auto& s : subjects) {
        const cv::Scalar shown = meanAround(photo->CVMat(), s.at);
        const cv::Scalar expected = meanAround(s.source, s.at);
        const cv::Scalar empty = meanAround(scene.background, s.at);
        double toExpected = 0, toEmpty = 0;
        for (int c = 0; c < 3; ++c) {
            toExpected += std::abs(shown[c] - expected[c]);
            toEmpty += std::abs(shown[c] - empty[c]);
        }
        // The colour must be more than three times nearer to the subject than to the empty scene.
        // With a distance of 150 to the empty scene, the distance to the subject must stay below
        // 50; a photo showing the bare background has toEmpty 0 and fails.
        EXPECT_LT(toExpected, toEmpty / 3) << s.what;
        if (s.inLayer2 >= 0) {
            // Comparing two truth values tests both directions: B must be covered by layer 2, and
            // A must not be.
            EXPECT_EQ(grey2.at<uint8_t>(s.at) > 128, s.inLayer2 == 1) << s.what;
        }
        EXPECT_EQ(grey3.at<uint8_t>(s.at) > 128, s.inLayer3) << s.what;
    }
}

TEST_F(MorePicturesCommand, GalleryKeepsASetOfThreeWholeUntilItIsDeleted) {
    std::vector<std::string> add = {"add"};
    for (const auto& path : pictures(3)) {
        add.push_back(path);
    }
    add.insert(add.end(), {"--background", dir.path("back.jpg")});
    const auto added = gallery(add);
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    EXPECT_EQ(added.output, "0\n");
    const auto two = gallery({"add", pictures(2)[0], pictures(2)[1], dir.path("back.jpg")});
    ASSERT_EQ(two.exitCode, 0) << two.errors;

    std::string base;
    {
        // The store object lives only in this block, so the test keeps none open while the
        // commands below change the folder; only the path base is carried on.
        ESImageDatabase store(home());
        ASSERT_EQ(store.getNumImages(), 2);
        base = store.getImageAt(0)->imagePath();
        for (const char* member : {"3.jpg", "mask3.jpg", "maskBlended3.jpg"}) {
            EXPECT_TRUE(fileExists(base + member)) << member;
        }
        // A set of three has 432 bytes here and a set of two 288, so the size tells whether the
        // third picture's part was kept.
        EXPECT_EQ(std::filesystem::file_size(base + "homography.dat"), 432u);
        EXPECT_FALSE(fileExists(store.getImageAt(1)->imagePath() + "3.jpg"));
        EXPECT_EQ(std::filesystem::file_size(store.getImageAt(1)->imagePath() + "homography.dat"),
                  288u);
    }
    const auto checked = gallery({"check"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output << checked.errors;
    EXPECT_NE(checked.output.find("0\t" + lastPathComponent(base) + "\twhole"), std::string::npos)
        << checked.output;

    const auto before = gallery({"export", "0", dir.path("before.jpg")});
    ASSERT_EQ(before.exitCode, 0) << before.errors;
    const auto opened = gallery({"open", "0", "--effect", "20:1"});
    ASSERT_EQ(opened.exitCode, 0) << opened.errors;
    EXPECT_EQ(opened.output, "0\n");
    // Reopening with an effect writes the set again and must not cut this file back to the 288
    // bytes of a set of two.
    EXPECT_EQ(std::filesystem::file_size(base + "homography.dat"), 432u);
    const auto recheck = gallery({"check"});
    EXPECT_EQ(recheck.exitCode, 0) << recheck.output << recheck.errors;

    // A picture of the set gone: check says so and keeps every file, --repair too.
    std::filesystem::rename(base + "mask3.jpg", dir.path("mask3-aside.jpg"));
    const auto broken = gallery({"check", "--repair"});
    // --repair does not turn this into a success: the set is still not whole, so the exit code
    // stays 1.
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.output.find("subject mask 3 missing"), std::string::npos) << broken.output;
    EXPECT_TRUE(fileExists(base + "3.jpg"));
    EXPECT_TRUE(fileExists(base + "maskBlended3.jpg"));
    // The mask goes back first, so the deletion below starts from a whole set.
    std::filesystem::rename(dir.path("mask3-aside.jpg"), base + "mask3.jpg");

    const auto deleted = gallery({"delete", "0"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.errors;
    for (const char* member : {"3.jpg", "mask3.jpg", "maskBlended3.jpg", "1.jpg", "final.jpg"}) {
        EXPECT_FALSE(fileExists(base + member)) << member;
    }
    const auto after = gallery({"check"});
    EXPECT_EQ(after.exitCode, 0) << after.output << after.errors;
    // The one set left is the set of two. No files left over means the deletion also took the
    // members not named in the loop above, such as homography.dat.
    EXPECT_NE(after.output.find("# sets: 1, not whole: 0, files left over: 0"), std::string::npos)
        << after.output;
}

}  // namespace
}  // namespace nembrix
