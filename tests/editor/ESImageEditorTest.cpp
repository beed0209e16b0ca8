/*
 * Takes the editor screen through its life: a fresh or stored set, touch-up, effects, refresh,
 * deletion and device turns. Tests enter by one of the fixture's open calls, then call the
 * editor's button handlers directly or send touches to the window. Masks and pictures are computed
 * on the set's queue, so a test must settle, pump or advance the run loop before it reads the
 * outcome. The same two bar buttons serve all modes with changing titles, and Save's state is
 * checked against the strokes and effects that are in force.
 */
#include <gtest/gtest.h>

#include <future>

#include <opencv2/imgproc.hpp>

#include "editor/ESBrushView.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ScreenFlowFixture.h"
#include "effects/ESEffectsQueue.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESLabelBubbleView.h"
#include "widgets/ESSegmentedControl.h"

using namespace nembrix;

namespace {

class ImageEditorTest : public ScreenFlowFixture {
  protected:
    std::string leftTitle() { return editor->leftBarButton()->currentTitle(); }
    std::string rightTitle() { return editor->rightBarButton()->currentTitle(); }
    // The right button is also "Done" and "Select" in other modes. Checking the title first makes
    // a call from the wrong mode fail the test instead of passing off that button's state as
    // Save's.
    bool saveEnabled() {
        EXPECT_EQ(rightTitle(), "Save");
        return editor->rightBarButton()->isEnabled();
    }
    // Both conditions are needed: a bubble faded to alpha 0 may still not be marked hidden.
    bool bubbleShown() {
        return !editor->bubbleView()->isHidden() && editor->bubbleView()->alpha() > 0;
    }

    // Draws one stroke over the middle of the canvas with the brush chosen (0 first, 1 second),
    // the finger still down; returns where it lifts.
    Point drawStroke(int brush) {
        // Painting must be on, so callers enter touch-up first.
        editor->segmentedControl()->setSelectedSegmentIndex(brush);
        editor->onBrushSelected();
        const Rect canvas = editor->imageView()->frame();
        const double y = canvas.midY();
        window->touchDown(1, {canvas.minX() + 40, y});
        // Paint follows one segment behind the finger, so a single move would draw nothing. With
        // the finger down at 40 and moves to 80, 130, 180 and 230, the paint reaches 180 before
        // the lift.
        for (double x : {80.0, 130.0, 180.0, 230.0})
            window->touchMove(1, {canvas.minX() + x, y});
        return {canvas.minX() + 230, y};
    }

    // The same stroke lifted, and its render waited for.
    void paintStroke(int brush) {
        // The argument is evaluated before the call, so the press and the moves happen first and
        // the lift lands on the last point.
        window->touchUp(1, drawStroke(brush));
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_TRUE(pumpUntil([&] { return !editor->imageView()->paintableView()->isApplying(); }));
    }

    // The canvas's shown picture's red, green and blue.
    cv::Mat shownPixels() {
        // With no picture this records a failure and carries on with an empty matrix, which has
        // one channel and so takes the clone branch.
        const std::optional<Picture> shown = editor->imageView()->getFinalImage();
        EXPECT_TRUE(shown);
        const cv::Mat pixels = shown ? shown->pixels() : cv::Mat();
        cv::Mat rgb;
        // Alpha is dropped so that later comparisons see colour alone. Both branches give pixels
        // of their own, which lets a test keep the result as a snapshot while the editor renders
        // something new.
        if (pixels.channels() == 4)
            cv::cvtColor(pixels, rgb, cv::COLOR_RGBA2RGB);
        else
            rgb = pixels.clone();
        return rgb;
    }
};

}  // namespace

TEST_F(ImageEditorTest, NewSetShowsMixedPhotoWithTrashAndSave) {
    openNewSetInEditor();
    EXPECT_EQ(editor->title, "Mixed Photo");
    EXPECT_TRUE(editor->leftBarButton()->currentImage()) << "the trash icon";
    // A new set can be saved straight away; a stored one has to be changed first.
    EXPECT_TRUE(saveEnabled());
    for (const auto& button :
         {editor->refreshButton(), editor->effectsButton(), editor->touchupButton()})
        EXPECT_TRUE(button && button->isEnabled());
    EXPECT_EQ(editor->effectsButton()->currentTitle(), "Effects");
    EXPECT_EQ(editor->touchupButton()->currentTitle(), "Touch Up");
    ASSERT_TRUE(editor->imageView()->getFinalImage());
    EXPECT_EQ(editor->imageView()->getFinalImage()->pixels().size(),
              editor->imageView()->paintableView()->maskImage().size());
    EXPECT_TRUE(bubbleShown());
    EXPECT_EQ(editor->bubbleView()->label()->text(), "Tap here to activate\ntouch up mode");
    EXPECT_LT(editor->bubbleView()->frame().maxY(), navigation->toolbar()->frame().minY());
    // The canvas lies between the bars.
    EXPECT_DOUBLE_EQ(editor->imageView()->frame().minY(),
                     navigation->navigationBar()->frame().maxY());
    EXPECT_DOUBLE_EQ(editor->imageView()->frame().maxY(), navigation->toolbar()->frame().minY());
}

TEST_F(ImageEditorTest, StoredSetIsPreparedThenEditedAndSaveFollowsTheChanges) {
    storeSampleSet();
    openStoredSet(0);
    // Read before the loop runs, so this is the screen while the set is still being prepared: all
    // five buttons are off and the spinner turns.
    EXPECT_EQ(editor->title, "Preparing...");
    EXPECT_EQ(leftTitle(), "Cancel");
    for (const auto& button :
         {editor->leftBarButton(), editor->rightBarButton(), editor->refreshButton(),
          editor->effectsButton(), editor->touchupButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(editor->activity()->isAnimating());
    EXPECT_TRUE(editor->imageView()->getFinalImage()) << "the stored picture while it works";
    settle();
    EXPECT_EQ(editor->title, "Edit Photo");
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(editor->touchupButton()->isEnabled());
    EXPECT_FALSE(editor->activity()->isAnimating());

    // Cloned because copying a cv::Mat shares its pixels, and the comparison at the end needs the
    // mask as it was before the stroke.
    const cv::Mat maskBefore = editor->imageView()->paintableView()->maskImage().clone();
    // Save follows what is applied, not what was touched: one stroke turns it on, leaving and
    // re-entering the mode keeps it on, and undoing that stroke turns it off again.
    editor->onTouchup();
    paintStroke(1);
    editor->onTouchupEnded();
    EXPECT_TRUE(saveEnabled()) << "after a stroke";
    // Coming back to touch-up keeps the stroke undoable and savable.
    editor->onTouchup();
    EXPECT_TRUE(editor->leftBarButton()->isEnabled()) << "Undo on re-entering";
    editor->onTouchupEnded();
    EXPECT_TRUE(saveEnabled()) << "after re-entering touch-up without undoing";
    editor->onTouchup();
    editor->onUndo();
    // Undo renders the picture again, so it has to be waited for just like a stroke.
    ASSERT_TRUE(pumpUntil([&] { return !editor->imageView()->paintableView()->isApplying(); }));
    EXPECT_FALSE(editor->leftBarButton()->isEnabled()) << "one level of undo";
    editor->onTouchupEnded();
    EXPECT_FALSE(saveEnabled()) << "after undoing it";
    // Comparing two matrices marks each differing byte, so a count of zero means the mask is back
    // exactly, not merely close.
    EXPECT_EQ(cv::countNonZero(editor->imageView()->paintableView()->maskImage() != maskBefore), 0);
}

// "Done" tapped while the stroke still renders: Save follows once the render has ended.
TEST_F(ImageEditorTest, DoneDuringAStrokesRenderEnablesSaveWhenItEnds) {
    storeSampleSet();
    openStoredSet(0);
    settle();
    ASSERT_FALSE(saveEnabled());
    editor->onTouchup();
    const Point lift = drawStroke(1);
    // The set's queue is held so the render cannot end before "Done".
    std::promise<void> release;
    // A shared_future can be copied into the queued job, which a plain future cannot. Should the
    // test leave early, destroying the promise also makes the future ready, so the queue is not
    // held for good.
    std::shared_future<void> released = release.get_future().share();
    // Must be queued before the finger lifts, so that the stroke's render lines up behind it.
    set.queue().async([released] { released.wait(); });
    window->touchUp(1, lift);
    // Confirms that "Done" below really comes in the middle of a render. Without this the test
    // could pass on a stroke that had already finished.
    EXPECT_TRUE(editor->imageView()->paintableView()->isApplying());
    editor->onTouchupEnded();
    release.set_value();
    ASSERT_TRUE(pumpUntil([&] { return !editor->imageView()->paintableView()->isApplying(); }));
    EXPECT_TRUE(saveEnabled());
}

TEST_F(ImageEditorTest, TouchUpModeButtonsAndBrushes) {
    openNewSetInEditor();
    editor->onTouchup();
    EXPECT_EQ(editor->title, "Touch Up");
    EXPECT_EQ(leftTitle(), "Undo");
    EXPECT_FALSE(editor->leftBarButton()->isEnabled());
    EXPECT_EQ(rightTitle(), "Done");
    ASSERT_EQ(editor->toolbarItems.size(), 3u);
    EXPECT_EQ(editor->toolbarItems[1].customView, editor->segmentedControl());
    EXPECT_EQ(editor->segmentedControl()->frame().size, (Size{311, 36}));
    auto canvas = editor->imageView();
    // The canvas gives up scrolling and its own touch handling while painting is on, so a moving
    // finger draws instead of dragging the picture. Leaving the mode turns scrolling back on.
    EXPECT_TRUE(canvas->paintableView()->paintingEnabled());
    EXPECT_FALSE(canvas->isScrollEnabled());
    EXPECT_FALSE(canvas->handleTouches);
    EXPECT_FALSE(bubbleShown());
    // The first segment paints blue with normal painting, the second red with inverted painting.
    // The callout's number matches the segment, and -1 stands for no callout.
    const struct {
        int segment;
        Color colour;
        bool inverted;
    } brushes[] = {{0, {0, 0, 1, 1}, false}, {1, {1, 0, 0, 1}, true}};
    for (const auto& b : brushes) {
        editor->segmentedControl()->setSelectedSegmentIndex(b.segment);
        editor->onBrushSelected();
        EXPECT_EQ(canvas->paintableView()->color(), b.colour);
        EXPECT_EQ(canvas->paintableView()->invertedPainting(), b.inverted);
        EXPECT_EQ(editor->brushImageShown(), b.segment);
    }
    paintStroke(1);
    EXPECT_TRUE(editor->leftBarButton()->isEnabled()) << "undo after a stroke";
    editor->onTouchupEnded();
    EXPECT_EQ(editor->title, "Mixed Photo");
    EXPECT_FALSE(canvas->paintableView()->paintingEnabled());
    EXPECT_TRUE(canvas->isScrollEnabled());
    EXPECT_EQ(editor->brushImageShown(), -1);
}

// Lifting the finger 400 ms after the callout appeared keeps it for another 0.6 seconds; later
// than a second it goes at once.
TEST_F(ImageEditorTest, BrushCalloutStaysAtLeastOneSecond) {
    openNewSetInEditor();
    editor->onTouchup();
    EXPECT_TRUE(editor->isBusy()) << "the callout's picture is made on the set's queue";
    // Just past the one second that the callout stays up on entering the mode, so the next press
    // starts from a clean state.
    RunLoop::main().advance(1.01);
    EXPECT_EQ(editor->brushImageShown(), -1) << "entering touch-up shows it for a second";

    editor->onTouchupInside();
    EXPECT_EQ(editor->brushImageShown(), 0);
    auto callout = editor->brushView();
    ASSERT_TRUE(callout);
    // The picture comes from the set's queue, so the callout is waited for here and its minimum
    // second is measured from its appearance.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !editor->isBusy(); }, 60));
    EXPECT_FALSE(callout->isHidden());
    ASSERT_TRUE(callout->imageView->image());
    // The first capture, turned upright like the canvas's picture.
    EXPECT_EQ(callout->imageView->image()->pixelWidth(), set.getProcessedImage1().rows);
    RunLoop::main().advance(0.4);
    EXPECT_DOUBLE_EQ(callout->presentationAlpha(), 1);
    // Its pointer sits over the left segment, its tip just above the tool bar.
    const Rect control = editor->segmentedControl()->convertRectTo(
        editor->segmentedControl()->bounds(), editor->view().get());
    // (the box is two thirds of the control, centred; the pointer a quarter into it).
    EXPECT_NEAR(callout->frame().x() + callout->calloutPos, control.x() + control.width() / 3, 1.0);
    EXPECT_NEAR(callout->frame().maxY(), navigation->toolbar()->frame().y() - 5, 1e-6);
    editor->onTouchupOutside();
    // 0.4 + 0.59 = 0.99, still inside the minimum second. The next 0.02 brings it to 1.01 and the
    // callout goes.
    RunLoop::main().advance(0.59);
    EXPECT_EQ(editor->brushImageShown(), 0);
    RunLoop::main().advance(0.02);
    EXPECT_EQ(editor->brushImageShown(), -1);
    // The callout no longer counts as shown, but it needs this time to fade out on screen.
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(callout->presentationAlpha(), 0);
    EXPECT_FALSE(callout->imageView->image()) << "the picture is let go";

    editor->onTouchupInside();
    // 1.2 seconds is already past the minimum, so the release takes the callout away with no
    // further wait.
    RunLoop::main().advance(1.2);
    editor->onTouchupOutside();
    EXPECT_EQ(editor->brushImageShown(), -1);
}

// The hint comes back while occasions follow within 7.5 s, and never again after a longer gap.
TEST_F(ImageEditorTest, HintBubbleStopsAfterALongGap) {
    openNewSetInEditor();
    ASSERT_TRUE(bubbleShown());
    // 7.4 is just under the limit, so this turn counts as a timely occasion. At 7.4 + 0.3 = 7.7
    // the first showing would have run out, which means the bubble's time has started afresh.
    RunLoop::main().advance(7.4);
    editor->didRotateFromInterfaceOrientation(InterfaceOrientationPortrait);
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(bubbleShown());
    // 0.3 + 7.6 = 7.9 seconds since the last occasion, over the limit of 7.5. The bubble has
    // hidden itself, and the turn that follows comes too late to bring it back.
    RunLoop::main().advance(7.6);
    EXPECT_FALSE(bubbleShown()) << "it hides itself after 7.5 s";
    editor->didRotateFromInterfaceOrientation(InterfaceOrientationPortrait);
    RunLoop::main().advance(0.3);
    EXPECT_FALSE(bubbleShown());
    // This turn follows the previous one by only 1.3 seconds and still shows nothing: one long gap
    // ends the hint, and a short one afterwards does not revive it.
    RunLoop::main().advance(1);
    editor->didRotateFromInterfaceOrientation(InterfaceOrientationPortrait);
    RunLoop::main().advance(0.3);
    EXPECT_FALSE(bubbleShown());
}

TEST_F(ImageEditorTest, DeletingANewSetReturnsToTheCamera) {
    openNewSetInEditor();
    ASSERT_TRUE(temporaryFilesExist());
    // In the normal mode of a new set the left button is the trash, and its handler asks before it
    // deletes.
    editor->onDone();
    auto sheet = editor->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Are you sure you want to delete this photo?");
    ASSERT_EQ(sheet->entries().size(), 2u);
    EXPECT_EQ(sheet->entries()[1].title, "Cancel");
    // The first entry is the one that confirms; "Cancel" is the second. The local pointer keeps
    // the sheet alive while its own action runs.
    sheet->entries()[0].action(*sheet);
    settle();
    EXPECT_EQ(camera->presentedViewController(), nullptr);
    EXPECT_FALSE(temporaryFilesExist());
    // Deleting has to clear the temporary files and the set in memory, and nothing may have
    // reached the store.
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(store.getNumImages(), 0);
}

TEST_F(ImageEditorTest, RefreshingASetWithoutBackgroundOpensTheSelector) {
    openNewSetInEditor(false);
    editor->onRefresh();
    auto sheet = editor->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(),
              "Refresh current photo?\nChanges made by touch up tool will be lost.");
    sheet->entries()[0].action(*sheet);
    settle();
    EXPECT_TRUE(editor->imageSelectorShown);
    // The cast gives null if another screen is on top, so the assertion below also checks the
    // screen's type.
    auto selector =
        std::dynamic_pointer_cast<ESImageSelector>(navigation->viewControllers().back());
    ASSERT_TRUE(selector);
    EXPECT_FALSE(set.isEmpty()) << "the set stays while the selector is on top";
    // Nothing of the editor's bars covers the options.
    const auto& toolbar = navigation->toolbar();
    // Both rectangles are converted to the same target space. Their own frames belong to different
    // parents and could not be compared.
    const Rect option2 = selector->button2()->convertRectTo(selector->button2()->bounds(), nullptr);
    EXPECT_TRUE(toolbar->isHidden() ||
                toolbar->convertRectTo(toolbar->bounds(), nullptr).intersection(option2).isEmpty());
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    selector->onImage2Clicked();
    settle();
    EXPECT_EQ(navigation->topViewController(), editor.get());
    EXPECT_FALSE(toolbar->isHidden()) << "the editor's tool bar is back";
    EXPECT_TRUE(saveEnabled());
}

TEST_F(ImageEditorTest, RefreshingASetWithBackgroundRecomputes) {
    openNewSetInEditor();
    editor->onTouchup();
    paintStroke(1);
    editor->onTouchupEnded();
    // A copy of the painted mask, kept so that the recomputed one can be told apart from it.
    const cv::Mat painted = editor->imageView()->paintableView()->maskImage().clone();
    editor->onRefresh();
    // The set has its background here, so confirming starts the computation in place and the
    // editor stays on top, with no selector in between.
    editor->sheet()->entries()[0].action(*editor->sheet());
    EXPECT_TRUE(editor->activity()->isAnimating());
    settle();
    const cv::Mat recomputed = editor->imageView()->paintableView()->maskImage();
    EXPECT_GT(cv::countNonZero(recomputed != painted), 0) << "the touch-up is gone";
    EXPECT_FALSE(editor->activity()->isAnimating());
    EXPECT_EQ(navigation->topViewController(), editor.get());
}

TEST_F(ImageEditorTest, EffectsModePreviewsCommitsAndCancels) {
    openNewSetInEditor();
    // The picture without an effect, kept as the reference for the first preview.
    const cv::Mat plain = shownPixels();
    editor->onEffects();
    RunLoop::main().advance(0.3);
    EXPECT_EQ(editor->title, "Effects");
    EXPECT_EQ(leftTitle(), "Cancel");
    EXPECT_EQ(rightTitle(), "Select");
    EXPECT_TRUE(editor->toolbarItems.empty());
    auto picker = editor->effectsView();
    EXPECT_DOUBLE_EQ(picker->presentationAlpha(), 1);
    EXPECT_DOUBLE_EQ(picker->frame().maxY(), navigation->view()->bounds().height());
    EXPECT_DOUBLE_EQ(picker->frame().height(), 100);

    const auto offered = offeredEffects();
    const int posterize =
        static_cast<int>(std::find(offered.begin(), offered.end(), 48) - offered.begin());
    picker->selectItem(posterize);
    settle();
    EXPECT_GT(cv::norm(shownPixels(), plain, cv::NORM_INF), 0) << "the preview is shown";
    // Picking changes what the canvas shows and nothing in the set. The effect moves into the
    // set's queue when the mode ends with "Select", along with the value 10 that the picker
    // started it at.
    EXPECT_EQ(set.effectsQueue()->getFilterType(), 0) << "the set's effect is untouched";

    editor->onEffectsEnded();
    RunLoop::main().advance(0.3);
    EXPECT_EQ(set.effectsQueue()->getFilterType(), 48);
    EXPECT_FLOAT_EQ(set.effectsQueue()->getFilterValue(), 10);
    EXPECT_DOUBLE_EQ(picker->presentationAlpha(), 0);
    EXPECT_EQ(editor->title, "Mixed Photo");
    const cv::Mat committed = shownPixels();

    // Another pick, then Cancel: the committed effect is previewed again.
    editor->onEffects();
    // Reopening starts from the committed value, so a later Cancel has a definite state to return
    // to.
    EXPECT_FLOAT_EQ(picker->getFilterValue(), 10);
    picker->selectItem(posterize + 1);
    settle();
    EXPECT_GT(cv::norm(shownPixels(), committed, cv::NORM_INF), 0);
    editor->onEffectsCancelled();
    settle();
    // Equal to the last byte: cancelling shows the committed effect again, not the plain picture
    // and not the abandoned pick.
    EXPECT_EQ(cv::norm(shownPixels(), committed, cv::NORM_INF), 0);
    EXPECT_EQ(set.effectsQueue()->getFilterType(), 48);
}

// Committing the effect and value the set already has changes nothing.
TEST_F(ImageEditorTest, CommittingTheSameEffectLeavesSaveAlone) {
    storeSampleSet();
    openStoredSet(0);
    settle();
    ASSERT_FALSE(saveEnabled());
    // In and out without a pick, so effect and value are the ones the set already had and Save
    // stays off.
    editor->onEffects();
    editor->onEffectsEnded();
    RunLoop::main().advance(0.3);
    EXPECT_FALSE(saveEnabled());
    editor->onEffects();
    // 3 is a position in the strip, not an effect code.
    editor->effectsView()->selectItem(3);
    settle();
    editor->onEffectsEnded();
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(saveEnabled());
}

TEST_F(ImageEditorTest, LandscapeBarsAndButtons) {
    openNewSetInEditor();
    // The screen, the window and the status bar are each turned here, so that the layout sees
    // landscape sizes throughout.
    Screen::main().size = {568, 320};
    window->setFrame({0, 0, 568, 320});
    Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeLeft);
    RunLoop::main().advance(0.5);
    EXPECT_DOUBLE_EQ(navigation->navigationBar()->frame().height(), 32);
    EXPECT_DOUBLE_EQ(navigation->toolbar()->frame().height(), 32);
    // The bar sticks out 6 points on either side: for a view 568 wide it runs from -6 to 574,
    // which is 580 in all.
    EXPECT_DOUBLE_EQ(navigation->toolbar()->frame().minX(), -6);
    EXPECT_DOUBLE_EQ(navigation->toolbar()->frame().width(),
                     navigation->view()->bounds().width() + 12);
    EXPECT_EQ(editor->rightBarButton()->className(), "ESBarButtonYellowLandscapeIPhone");
}

// The picker entered in portrait stays docked to the bottom, full width, when the device turns,
// and leaves below the bottom edge of the turned screen.
TEST_F(ImageEditorTest, EffectsPickerStaysDockedThroughATurn) {
    openNewSetInEditor();
    editor->onEffects();
    RunLoop::main().advance(0.5);
    auto picker = editor->effectsView();
    const auto docked = [&] {
        // The parent's bounds are read anew on each call because a turn swaps its width and
        // height; a value kept from portrait would be wrong in landscape.
        const Rect parent = picker->superview()->bounds();
        EXPECT_DOUBLE_EQ(picker->frame().maxY(), parent.height());
        EXPECT_DOUBLE_EQ(picker->frame().width(), parent.width());
        EXPECT_DOUBLE_EQ(picker->frame().minX(), 0);
    };
    docked();
    for (const int orientation :
         {InterfaceOrientationLandscapeLeft, InterfaceOrientationPortrait}) {
        SCOPED_TRACE(orientation);
        Application::shared().setStatusBarOrientation(orientation);
        RunLoop::main().advance(1);
        // Applies any layout still outstanding, so that the frames checked next are the final
        // ones.
        window->layoutIfNeeded();
        docked();
    }
    // Turned once more so that the picker, opened in portrait, leaves while the screen is in
    // landscape.
    Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeLeft);
    RunLoop::main().advance(1);
    editor->onEffectsCancelled();
    RunLoop::main().advance(1);
    // Its top edge sits at the parent's height, so the picker is wholly below the visible area and
    // still as wide as the turned screen.
    EXPECT_DOUBLE_EQ(picker->frame().minY(), picker->superview()->bounds().height());
    EXPECT_DOUBLE_EQ(picker->frame().width(), picker->superview()->bounds().width());
}

// The device turned on the portrait-only camera screen: the capture flow's screens appear turned
// (not in portrait until the next turn), and back on the camera the window is portrait again.
TEST_F(ImageEditorTest, ScreensShownAfterATurnTakeTheDevicesOrientation) {
    // This turns the device and not the status bar; whether the interface follows is up to the
    // screen on show, and the camera does not.
    Application::shared().setDeviceOrientation(InterfaceOrientationLandscapeLeft);
    RunLoop::main().advance(1);
    ASSERT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationPortrait)
        << "the camera screen stays portrait";
    captureSample();
    startProcessing();
    // A short step, so that the processing screen is looked at before the work is done and the
    // editor replaces it.
    RunLoop::main().advance(0.1);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationLandscapeLeft)
        << "the processing screen appears turned";
    settle();
    ASSERT_EQ(navigation->topViewController(), editor.get());
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationLandscapeLeft);
    EXPECT_GT(window->bounds().width(), window->bounds().height());
    EXPECT_DOUBLE_EQ(navigation->navigationBar()->frame().height(), 32);
    EXPECT_DOUBLE_EQ(navigation->toolbar()->frame().maxY(), window->bounds().height());
    EXPECT_DOUBLE_EQ(editor->imageView()->frame().width(), window->bounds().width());

    editor->onDone();
    ASSERT_TRUE(editor->sheet());
    editor->sheet()->entries()[0].action(*editor->sheet());
    settle();
    ASSERT_EQ(camera->presentedViewController(), nullptr);
    // The device itself has not been turned back. The window returns to portrait because the
    // camera screen is on show again.
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationPortrait);
    EXPECT_LT(window->bounds().width(), window->bounds().height());
    EXPECT_EQ(camera->view()->frame(), window->bounds()) << "the camera screen fills the window";
}
