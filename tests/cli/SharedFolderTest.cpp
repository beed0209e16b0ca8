// The application's save path and the command line working on one documents folder at once:
// every set is stored whole, with its own pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ImageProcessing/SyntheticScene.h"
#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "common/Paths.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "test_support/ChildProcess.h"

namespace nembrix {
namespace {

// Lets this process save sets while a shell loop runs the command line on the same home, then has
// gallery check judge the result. The child is started before the first save, and its exit code is
// taken before the sets are counted. Each round uses a new ESCapturedImageSet: pictures go in,
// then processing, rendering and saving run in that order on the set's queue. The first test tells
// the writers' files apart by size, for which pictureSize gives 0 by 0 when a file can't be read;
// the second sets repairs against saves.
cv::Size pictureSize(const std::string& path) {
    const auto picture = readJpegFile(path);
    return picture ? cv::Size(picture->pixelWidth(), picture->pixelHeight()) : cv::Size();
}

TEST(SharedFolder, TheApplicationsSavesAndCommandLineWritersNeverMixSets) {
    // The child's configuration and state go to a second directory, apart from the shared home and
    // from the user's own.
    TempDir dir, isolation;
    const std::string home = dir.path("home");
    makeDirectories(home);
    // The command line's sets are 320x240, the application's 256x192: a capture in the wrong set
    // shows in its size.
    ASSERT_TRUE(writeScenePictures(dir, {320, 240}, ImageOrientationUp, "c"));
    const SyntheticScene scene = makeSyntheticScene({256, 192});

    constexpr int kRounds = 8;
    // After -c and the script, the next word becomes $0, here the program; $1 is the home and $2
    // to $4 are the pictures. Rounds 1, 3, 5 and 7 also delete set 0, whichever program stored it.
    // A failed add exits with 1 and a failed delete with 2, so the exit code tells which went
    // wrong.
    const std::string loop =
        "i=0; while [ $i -lt " + std::to_string(kRounds) +
        " ]; do \"$0\" --home \"$1\" gallery add \"$2\" \"$3\" \"$4\" >/dev/null || exit 1; "
        "if [ $((i % 2)) -eq 1 ]; then \"$0\" --home \"$1\" gallery delete 0 >/dev/null || "
        "exit 2; fi; i=$((i + 1)); done";
    ChildProcess writer("/bin/sh",
                        {"-c", loop, NEMBRIX_CLI, home, dir.path("c1.jpg"), dir.path("c2.jpg"),
                         dir.path("cback.jpg")},
                        {"NEMBRIX_CONFIG_HOME=" + isolation.path("config"),
                         "XDG_STATE_HOME=" + isolation.path("state")},
                        dir.path("writer"));
    ASSERT_TRUE(writer.started());

    // Meanwhile the application takes, processes and saves its own sets, as its editor does.
    ESImageDatabase store(home);
    for (int round = 0; round < kRounds; ++round) {
        ESCapturedImageSet set(&store, home);
        set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene.picture1, 0)));
        set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene.picture2, 0)));
        set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene.background, 0)));
        // An ASSERT inside the lambda below leaves only the lambda. Starting from Failed makes the
        // check after it report a round that was cut short.
        SaveOutcome outcome = SaveOutcome::Failed;
        set.queue().sync([&] {
            ASSERT_TRUE(set.writeTemporaryFiles());
            ASSERT_TRUE(set.process(-1, nullptr));
            // The mask exists once process has run, and the picture saved next is the one rendered
            // with it, so these steps can't change places.
            set.renderWithMask(set.getFinalMask());
            outcome = set.saveSetLocked(*set.getFinalImageFiltered(),
                                        Picture::imageWithCVMat(set.getFinalMask(), 0),
                                        std::chrono::seconds(120));
        });
        EXPECT_EQ(outcome, SaveOutcome::Inserted) << set.lastSaveProblem().message;
        set.clear();
    }
    EXPECT_EQ(writer.exitCode(), 0) << writer.errors();

    const auto check = runNembrix(dir, {"--home", home, "gallery", "check"});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
    ESImageDatabase result(home);
    // Every add of both programs stored a set; the command line deleted one every second round.
    EXPECT_EQ(result.getNumImages(), kRounds + kRounds - kRounds / 2);
    for (int index = 0; index < result.getNumImages(); ++index) {
        const auto item = *result.getImageAt(index);
        const cv::Size first = pictureSize(*item.fileNameFor(kFirstCaptureFile));
        // A file that can't be read has size 0 by 0 and stops the test here; otherwise a set of
        // unreadable files would pass the comparison below as all equal.
        ASSERT_TRUE(first == cv::Size(256, 192) || first == cv::Size(320, 240))
            << item.baseName() << " " << first;
        for (const int kind :
             {kSecondCaptureFile, kBackgroundCaptureFile, kMask1File, kMask2File}) {
            EXPECT_EQ(pictureSize(*item.fileNameFor(kind)), first)
                << item.baseName() << " kind " << kind;
        }
    }
}

// Repairs in a loop beside the application's saves: a repair that waited for a save must not
// take that save for the remains of a cut one.
TEST(SharedFolder, RepairsBesideSavesLoseNoSet) {
    TempDir dir, isolation;
    const std::string home = dir.path("home");
    makeDirectories(home);
    const SyntheticScene scene = makeSyntheticScene({256, 192});
    const std::string stop = dir.path("stop");
    // Repairs run back to back until the file named by $2 exists. The loop's exit status is that
    // of the last repair, so the results of earlier ones are not seen.
    const std::string loop =
        "while [ ! -e \"$2\" ]; do \"$0\" --home \"$1\" gallery check --files-only --repair "
        ">/dev/null 2>&1; done";
    ChildProcess repairer("/bin/sh", {"-c", loop, NEMBRIX_CLI, home, stop},
                          {"NEMBRIX_CONFIG_HOME=" + isolation.path("config"),
                           "XDG_STATE_HOME=" + isolation.path("state")},
                          dir.path("repairer"));
    ASSERT_TRUE(repairer.started());

    constexpr int kSaves = 6;
    ESImageDatabase store(home);
    for (int round = 0; round < kSaves; ++round) {
        ESCapturedImageSet set(&store, home);
        set.setImage1(ESCapturedImage::initWithUIImage(Picture(scene.picture1, 0)));
        set.setImage2(ESCapturedImage::initWithUIImage(Picture(scene.picture2, 0)));
        set.setImageBack(ESCapturedImage::initWithUIImage(Picture(scene.background, 0)));
        SaveOutcome outcome = SaveOutcome::Failed;
        set.queue().sync([&] {
            ASSERT_TRUE(set.process(-1, nullptr));
            set.renderWithMask(set.getFinalMask());
            outcome = set.saveSetLocked(*set.getFinalImageFiltered(),
                                        Picture::imageWithCVMat(set.getFinalMask(), 0),
                                        std::chrono::seconds(120));
        });
        EXPECT_EQ(outcome, SaveOutcome::Inserted) << set.lastSaveProblem().message;
    }
    // The stream is closed at the end of this statement, and the loop ends after the repair it is
    // running. A failed ASSERT in the lambda above doesn't skip this line, so the child is still
    // told to stop.
    std::ofstream(stop) << "stop";
    EXPECT_EQ(repairer.exitCode(), 0) << repairer.errors();

    const auto check = runNembrix(dir, {"--home", home, "gallery", "check", "--files-only"});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
    // A save mistaken for remains would lower the count or leave a set that is not whole; either
    // changes this line.
    EXPECT_NE(check.output.find("# sets: " + std::to_string(kSaves) + ", not whole: 0"),
              std::string::npos)
        << check.output;
}

}  // namespace
}  // namespace nembrix
