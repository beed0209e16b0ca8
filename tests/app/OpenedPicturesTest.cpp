/*
 * Follows picture files from disk to a finished set in the editor. The first test gives
 * readPicturesForNewSet good and bad path lists and checks which side of the returned variant is
 * filled, a message or the pictures. The second hands the pictures it read to openAsNewSet on the
 * launched capture screen, then alternates between waiting for the set's queue and moving the
 * virtual clock, after which the editor must be on top.
 */
#include "app/OpenedPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <variant>

#include "app/ApplicationScreens.h"
#include "app/LaunchedApplication.h"
#include "common/Paths.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// The street sample at `width` pixels, written as a JPEG tagged like a phone held upright.
std::string writeSample(const TempDir& dir, const std::string& name, int width) {
    const auto picture = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/street/" + name);
    EXPECT_TRUE(picture);
    cv::Mat small;
    // One factor serves both axes, so the proportions stay; a sample 1600 pixels wide written at
    // 400 gives f = 0.25 and a quarter of the height. The empty size makes cv::resize work out the
    // result from the factors.
    const double f = double(width) / picture->pixelWidth();
    cv::resize(picture->pixels(), small, {}, f, f, cv::INTER_AREA);
    const std::string path = dir.path(name);
    EXPECT_TRUE(writeJpegFile(path, small, ImageOrientationRight));
    return path;
}

TEST(OpenedPictures, ReadingSaysWhatIsWrong) {
    TempDir dir;
    const std::string first = writeSample(dir, "1.jpg", 400);
    const std::string second = writeSample(dir, "2.jpg", 400);
    // 300 pixels wide against 400 for the other two, which is what the case with different sizes
    // relies on.
    const std::string other = writeSample(dir, "back.jpg", 300);
    std::ofstream(dir.path("notes.txt")) << "text";
    struct Case {
        std::vector<std::string> paths;
        const char* message;
    };
    // One path and four paths must both give the message about the count. In the cases with two
    // paths the first is a good picture, so the message has to come from the second or from
    // comparing them.
    const Case cases[] = {
        {{first}, "two pictures"},
        {{first, second, other, first}, "two pictures"},
        {{first, dir.path("none.jpg")}, "there is no such file"},
        {{first, dir.path("notes.txt")}, "it reads JPEG and PNG"},
        {{first, other}, "have different sizes"},
    };
    for (const auto& c : cases) {
        const auto read = readPicturesForNewSet(c.paths);
        // get_if gives null when the variant holds pictures, so a list that was wrongly accepted
        // stops the test here.
        const auto* problem = std::get_if<std::string>(&read);
        ASSERT_TRUE(problem) << c.message;
        EXPECT_NE(problem->find(c.message), std::string::npos) << *problem;
    }
    const auto read = readPicturesForNewSet({first, second});
    const auto* pictures = std::get_if<std::vector<Picture>>(&read);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->size(), 2u);
    EXPECT_EQ((*pictures)[0].imageOrientation(), ImageOrientationRight);
    EXPECT_EQ((*pictures)[0].pixels().channels(), 4);
}

// "Open with": the application starts at the camera and the pictures become a new set that is
// processed and then shown in the editor, as three shots would be.
TEST(OpenedPictures, ANewSetIsProcessedAndShownInTheEditor) {
    TempDir home;
    LaunchedApplication app(home);
    TempDir pictures;
    auto read = readPicturesForNewSet({writeSample(pictures, "1.jpg", 400),
                                       writeSample(pictures, "2.jpg", 400),
                                       writeSample(pictures, "back.jpg", 400)});
    ASSERT_TRUE(std::holds_alternative<std::vector<Picture>>(read));
    auto capture = app.launch();
    ASSERT_TRUE(capture);

    openAsNewSet(std::move(std::get<std::vector<Picture>>(read)), *capture);
    auto navigation =
        std::dynamic_pointer_cast<NavigationController>(capture->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<ESImageProcessingController>(
        navigation->viewControllers().back()));
    ESCapturedImageSet& set = capture->imageSet();
    // An idle queue alone does not end the wait, because finished work may leave blocks for the
    // main loop that start more. A round waits for the queue, runs the dispatched blocks and gives
    // timers a second.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !set.queue().isBusy(); }, 120));
        RunLoop::main().drainDispatched();
        RunLoop::main().advance(1);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<ESImageEditor>(navigation->viewControllers().back()));
    EXPECT_FALSE(set.getFinalImage().empty());
    // The opened pictures are kept like camera shots, in the set's own capture folder.
    ASSERT_FALSE(set.temporaryFolder().empty());
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(set.temporaryFolder()) / "temp_1.jpg"));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    capture->dismissViewController(false);
    RunLoop::main().advance(1);
    // The empty block makes the test wait for the set's queue before the screens are closed.
    set.queue().sync([] {});
    closeApplicationScreens(*app.window);
}

}  // namespace
}  // namespace nembrix
