/*
 * Runs the capture flow from finished pictures to the editor and checks what each screen shows and
 * what is left behind. The flow tests fill the set, present the screens with startProcessing() and
 * then call settle(), which waits for the set's queue and lets animations end; checks placed
 * before settle() see the work still under way. A set with a background ends in the editor, one
 * without stops at the option selector, and the choice made there leads on to the editor.
 * Cancelling or failing closes the flow and empties the set. Layout rules are checked directly,
 * without a run.
 */
#include <gtest/gtest.h>

#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ScreenFlowFixture.h"
#include "widgets/ESActionSheet.h"

using namespace nembrix;

namespace {
class ProcessingScreenTest : public ScreenFlowFixture {};
class ImageSelectorTest : public ScreenFlowFixture {
  protected:
    // Processes a set without background up to the option selector.
    void openSelector() {
        captureSample("plant-aloe", false);
        startProcessing();
        settle();
        // The selector is the last screen on the stack. Had the run ended on another screen, the
        // cast would give null and the ASSERT below would report it.
        selector = std::dynamic_pointer_cast<ESImageSelector>(navigation->viewControllers().back());
        ASSERT_TRUE(selector);
    }
    // Owned here too, so a test can still question the selector after the navigation stack has let
    // it go.
    std::shared_ptr<ESImageSelector> selector;
};
}  // namespace

// The band is full at 90 %.
TEST_F(ProcessingScreenTest, ProgressBandWidth) {
    // Never presented, so no processing job starts and the test alone sets the progress.
    auto screen = std::make_shared<ESImageProcessingController>(&set);
    const double width = screen->view()->bounds().width();
    // Below the cap the width is progress / 0.9 of the screen: 0.45 / 0.9 gives half. Beyond 0.9
    // it stays at the full width, even for a progress above 1.
    const struct {
        float progress;
        double width;
    } cases[] = {{0, 0}, {0.45f, width / 2}, {0.9f, width}, {1.0f, width}, {1.7f, width}};
    for (const auto& c : cases) {
        screen->doUpdateProgress(c.progress);
        // The presentation frame is what is on screen at that moment, so the loop first runs on
        // for the change of width to arrive.
        RunLoop::main().advance(0.1);
        EXPECT_NEAR(screen->progressIndicator()->presentationFrame().width(), c.width, 1e-3)
            << c.progress;
        EXPECT_DOUBLE_EQ(screen->progressIndicator()->frame().height(),
                         screen->view()->bounds().height());
    }
}

TEST_F(ProcessingScreenTest, LabelAndButtonSitBelowTheMiddle) {
    auto screen = std::make_shared<ESImageProcessingController>(&set);
    screen->view();
    Application::shared().setStatusBarHidden(false);
    screen->updateUiForOrientation(InterfaceOrientationPortrait);
    // With the status bar shown, 20 of the 568 points are taken off before halving: 548 / 2 = 274,
    // so the label is at 334 and the button at 364.
    EXPECT_DOUBLE_EQ(screen->processingLabel()->frame().y(), (568 - 20) / 2 + 60);
    EXPECT_DOUBLE_EQ(screen->cancelButton()->frame().y(), (568 - 20) / 2 + 90);
    Application::shared().setStatusBarHidden(true);
    screen->updateUiForOrientation(InterfaceOrientationLandscapeLeft);
    // With the bar hidden the whole height counts: 320 / 2 = 160, which puts the label at 220 and
    // the button at 250.
    EXPECT_DOUBLE_EQ(screen->processingLabel()->frame().y(), 320 / 2 + 60);
    EXPECT_DOUBLE_EQ(screen->cancelButton()->frame().y(), 320 / 2 + 90);
}

TEST_F(ProcessingScreenTest, WithBackgroundTheRunEndsInTheEditor) {
    captureSample();
    startProcessing();
    EXPECT_TRUE(processing->progressView()->hasRunningAnimations()) << "the spinner turns";
    settle();
    EXPECT_EQ(navigation->topViewController(), editor.get());
    EXPECT_FALSE(set.getFinalImage().empty()) << "rendered before the screen went";
    // The canvas shows the set's final picture with its effect, made ready on the set's queue.
    const auto shown = editor->imageView()->getFinalImage();
    const auto expected = set.getFinalImageFiltered();
    ASSERT_TRUE(shown && expected);
    EXPECT_EQ(shown->imageOrientation(), expected->imageOrientation());
    // NORM_INF is the largest single difference, so 0 means that no pixel differs in any channel.
    EXPECT_EQ(cv::norm(shown->pixels(), expected->pixels(), cv::NORM_INF), 0);
    const ImagePtr& drawn = editor->imageView()->paintableView()->image();
    ASSERT_TRUE(drawn);
    // The expected picture also goes through Image and back, so both sides have had the same
    // conversion and turning before their pixels are compared.
    EXPECT_EQ(cv::norm(drawn->toPicture().pixels(),
                       Image::fromPicture(*expected)->toPicture().pixels(), cv::NORM_INF),
              0);
    // By the band's rule, more than half the width means that a progress above 0.45 was reported.
    EXPECT_GT(processing->progressIndicator()->frame().width(),
              processing->view()->bounds().width() / 2);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(camera->presentedViewController(), navigation);
}

// The editor shows a picture made ready for it as it is, but not once the set's picture has been
// replaced since.
TEST_F(ProcessingScreenTest, APreparedPictureIsShownOnlyWhileItIsTheSets) {
    // Only 6 by 8 pixels, so a stale picture that was shown by mistake would also fail the width
    // check.
    const cv::Mat other(8, 6, CV_8UC3, cv::Scalar(1, 2, 3));
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "current");
        // The editor takes the set's final mask over when it appears: a fresh run each time.
        set.clear();
        captureSample();
        processCapturedSet();
        const Picture current = *set.getFinalImageFiltered();
        // The stale round prepares a picture the set never had, standing for one that was replaced
        // after it was made ready.
        const ShownPicture prepared = ShownPicture::prepare(
            stale ? Picture(other, set.capturedOrientation()) : current, screenPixelSize());
        editor = std::make_shared<ESImageEditor>(&set, &store);
        editor->setPreparedPicture(prepared);
        navigation = std::make_shared<NavigationController>(editor);
        camera->presentViewController(navigation, false);
        const auto shown = editor->imageView()->getFinalImage();
        ASSERT_TRUE(shown);
        // The same data pointer, not just equal pixels: in both rounds the editor shares the set's
        // picture without copying it.
        EXPECT_EQ(shown->pixels().data, current.pixels().data);
        const ImagePtr& drawn = editor->imageView()->paintableView()->image();
        ASSERT_TRUE(drawn);
        // Compares pointers. A current preparation must be drawn as the very same image object,
        // while a stale one must give way to an image made anew.
        EXPECT_EQ(drawn == prepared.image, !stale);
        EXPECT_EQ(drawn->pixelWidth(), Image::fromPicture(current)->pixelWidth());
        // Clears the camera's presentation so that the next round can present its own stack.
        camera->dismissViewController(false);
    }
}

TEST_F(ProcessingScreenTest, WithoutBackgroundTheRunEndsOnTheOptionSelector) {
    captureSample("plant-aloe", false);
    startProcessing();
    settle();
    auto selector =
        std::dynamic_pointer_cast<ESImageSelector>(navigation->viewControllers().back());
    ASSERT_TRUE(selector);
    // The selector holds the editor only weakly, so the pointer is locked before comparing.
    EXPECT_EQ(selector->editor.lock(), editor);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

// The job reports its first progress synchronously, so it waits there until the main loop runs:
// the stop request made before that is seen at the engine's next step.
TEST_F(ProcessingScreenTest, CancellingClosesTheFlowWithoutAlertOrFiles) {
    captureSample();
    ASSERT_TRUE(temporaryFilesExist());
    startProcessing();
    processing->onCancel();
    auto sheet = processing->cancelSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Cancel image processing?\nCaptured images will be discarded.");
    ASSERT_EQ(sheet->entries().size(), 2u);
    EXPECT_EQ(sheet->entries()[1].title, "Continue Processing");
    EXPECT_EQ(sheet->entries()[0].title, "Cancel Processing");
    // Calls the entry's action directly, in place of a tap on the sheet. Entry 0 discards the
    // captures, entry 1 goes on.
    sheet->entries()[0].action(*sheet);
    settle();
    EXPECT_EQ(camera->presentedViewController(), nullptr) << "back at the camera";
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_FALSE(temporaryFilesExist());
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
}

TEST_F(ProcessingScreenTest, ContinuingKeepsProcessing) {
    captureSample();
    startProcessing();
    processing->onCancel();
    auto sheet = processing->cancelSheet();
    ASSERT_TRUE(sheet);
    // The sheet was opened before the main loop ran, so the job is still at its first progress
    // report. Going on must let it run to its normal end in the editor.
    sheet->entries()[1].action(*sheet);
    settle();
    EXPECT_FALSE(sheet->isShown());
    EXPECT_EQ(navigation->topViewController(), editor.get());
}

// Pictures the engine refuses (here of two sizes) close the flow with the alert and leave no
// temporary files.
TEST_F(ProcessingScreenTest, FailureShowsTheAlertAndRemovesTheFiles) {
    set.setImage1(ESCapturedImage::initWithUIImage(smallSamplePicture("street", "1.jpg", 4)));
    // The last argument sets the size: 5 here against 4 for the other two makes this picture
    // differ from them.
    set.setImage2(ESCapturedImage::initWithUIImage(smallSamplePicture("street", "2.jpg", 5)));
    set.setImageBack(ESCapturedImage::initWithUIImage(smallSamplePicture("street", "back.jpg", 4)));
    // Puts the files on disk first, so that finding none at the end shows they were removed.
    ASSERT_TRUE(set.writeTemporaryFiles());
    startProcessing();
    settle();
    const auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Processing error!");
    EXPECT_EQ(alerts[0]->message(), "Couldn't detect enough features on the image");
    EXPECT_EQ(alerts[0]->button()->currentTitle(), "Close");
    EXPECT_EQ(camera->presentedViewController(), nullptr);
    EXPECT_FALSE(temporaryFilesExist());
    EXPECT_TRUE(set.isEmpty());
}

// In each row the label is inset by 10 points, is 20 narrower than the view and ends 10 above
// option 1: 10 + 89 + 10 = 109. Upright, the options stand one above the other. In landscape they
// are side by side with equal gaps: (568 - 2 * 224) / 3 = 40, so option 2 starts at 40 + 224 + 40
// = 304.
TEST(ImageSelectorLayout, OptionsByOrientationAndPictureShape) {
    const struct {
        Size view;
        bool landscape, portraitPicture;
        Rect option1, option2, label;
    } cases[] = {
        {{320, 568}, false, false, {40, 109, 240, 180}, {40, 338, 240, 180}, {10, 10, 300, 89}},
        {{320, 568}, false, true, {87, 100, 145, 194}, {87, 334, 145, 194}, {10, 10, 300, 80}},
        {{568, 320}, true, false, {40, 106, 224, 168}, {304, 106, 224, 168}, {10, 10, 548, 86}},
        {{568, 320}, true, true, {99, 100, 135, 180}, {333, 100, 135, 180}, {10, 10, 548, 80}},
    };
    for (const auto& c : cases) {
        const ImageSelectorLayout l = imageSelectorLayout(c.view, c.landscape, c.portraitPicture);
        // The two flags printed on failure name the row: "10" is landscape with a landscape
        // picture.
        EXPECT_EQ(l.option1, c.option1) << c.landscape << c.portraitPicture;
        EXPECT_EQ(l.option2, c.option2) << c.landscape << c.portraitPicture;
        EXPECT_EQ(l.label, c.label) << c.landscape << c.portraitPicture;
    }
}

TEST_F(ImageSelectorTest, ShowsBothOptionsFramedInTheSetsOrientation) {
    openSelector();
    ASSERT_TRUE(selector->image1()->image());
    ASSERT_TRUE(selector->image2()->image());
    // "Right": the shown pictures are the option matrices turned upright; the sample is stored
    // sideways, so they are landscape and framed so.
    EXPECT_EQ(selector->image1()->image()->pixelWidth(), set.getOptionImage1().rows);
    EXPECT_EQ(selector->image1()->image()->pixelHeight(), set.getOptionImage1().cols);
    EXPECT_GT(set.getOptionImage1().rows, set.getOptionImage1().cols);
    EXPECT_EQ(selector->view1()->layer().borderWidth, 6);
    EXPECT_EQ(selector->view2()->layer().shadowRadius, 8);
    EXPECT_TRUE(selector->activity()->isHidden());
    // A landscape picture in an upright window is the first row of the layout table: {40, 109,
    // 240, 180}.
    EXPECT_EQ(selector->view1()->frame(), imageSelectorLayout({320, 568}, false, false).option1);
}

// Touching option 1, dragging out and releasing outside chooses nothing and restores the look.
TEST_F(ImageSelectorTest, DraggingOutOfAnOptionChoosesNothing) {
    openSelector();
    // Cloned so that a later write into the set's mask would show up in the comparison.
    const cv::Mat maskBefore = set.getFinalMask().clone();
    const Point middle = selector->view1()->frame().center();
    window->touchDown(1, middle);
    // Long enough for the highlight's fade to end, so the exact values below can be expected.
    RunLoop::main().advance(0.25);
    EXPECT_DOUBLE_EQ(selector->image1()->presentationAlpha(), 0.5);
    EXPECT_EQ(selector->view1()->presentationShadowColor(), (Color{1, 0, 0, 1}));
    // Option 1's middle is at y 109 + 90 = 199, so the finger ends at 599. That is below the
    // window's 568 points and clear of option 2 as well, which ends at 518.
    window->touchMove(1, {middle.x, middle.y + 400});
    window->touchUp(1, {middle.x, middle.y + 400});
    RunLoop::main().advance(0.25);
    EXPECT_DOUBLE_EQ(selector->image1()->presentationAlpha(), 1);
    EXPECT_EQ(selector->view1()->presentationShadowColor(), Color::white(0.5));
    EXPECT_FALSE(selector->isChoosing());
    // An idle queue shows that no mask was requested.
    EXPECT_FALSE(set.queue().isBusy());
    EXPECT_EQ(cv::countNonZero(set.getFinalMask() != maskBefore), 0);
    EXPECT_EQ(navigation->topViewController(), selector.get());
}

// Either choice installs the engine's mask of that placement and returns to the editor.
TEST_F(ImageSelectorTest, ChoosingAnOptionReturnsToTheEditorWithItsMask) {
    for (int option : {1, 2}) {
        SCOPED_TRACE(option);
        set.clear();
        openSelector();
        // Raised by hand, so that finding it false later shows that the choice lowered it.
        editor->imageSelectorShown = true;
        window->tap((option == 1 ? selector->view1() : selector->view2())->frame().center());
        // Checked before the loop runs again, while the choice is still being worked on.
        EXPECT_TRUE(selector->isChoosing());
        // Option 1 blocks touches on the selector until the choice is done, option 2 leaves them
        // on. Both must end with touches enabled.
        EXPECT_EQ(selector->view()->isUserInteractionEnabled(), option == 2);
        EXPECT_FALSE(selector->activity()->isHidden());
        settle();
        EXPECT_EQ(navigation->topViewController(), editor.get());
        EXPECT_TRUE(editor->imageIsProcessed);
        EXPECT_FALSE(editor->imageSelectorShown);
        EXPECT_TRUE(selector->view()->isUserInteractionEnabled());
        EXPECT_TRUE(selector->activity()->isHidden());
        // Option 1 is the engine's mask of preview 1 ("which" 2), option 2 that of preview 2.
        // The editor took the final mask over into its canvas when it appeared.
        ASSERT_TRUE(editor->imageView());
        const cv::Mat chosen = editor->imageView()->paintableView()->maskImage().clone();
        ASSERT_FALSE(chosen.empty());
        // The canvas now has the mask, so the set's own is empty and the copy above has to come
        // from the canvas.
        EXPECT_TRUE(set.getFinalMask().empty());
        // The engine writes option masks into shared pixels: copy each before the next.
        const cv::Mat other = set.stitcher().selectOptionMask(option == 1 ? 1 : 2).clone();
        const cv::Mat expected = set.stitcher().selectOptionMask(option == 1 ? 2 : 1).clone();
        EXPECT_EQ(cv::countNonZero(chosen != expected), 0);
        // The two masks must differ, or a swapped choice would pass the check above unnoticed.
        EXPECT_GT(cv::countNonZero(chosen != other), 0);
        EXPECT_FALSE(set.getFinalImage().empty());
        camera->dismissViewController(false);
    }
}
