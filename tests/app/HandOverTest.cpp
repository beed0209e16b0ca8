// The shell's hand-over: what follows the capture screen once a set is complete.
#include "app/ApplicationScreens.h"
#include "capture/CaptureFixture.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "editor/ESImageSelector.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "platform/NavigationController.h"

using namespace nembrix;

using HandOverTest = CaptureFixture;

// Runs the set's queue and the main loop until both are idle (processing, rendering).
static void finishWork(ESCapturedImageSet& set) {
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !set.queue().isBusy(); }, 120));
        RunLoop::main().drainDispatched();
        RunLoop::main().advance(1);
    }
}

TEST_F(HandOverTest, ShotsEndInProcessingThenTheEditorOrTheOptionSelector) {
    struct Case {
        bool background;
        bool selectorOnTop;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background ? "with background" : "background skipped");
        if (!screen->infoOverlayView()->view()->isHidden())
            closeInfo();
        screen->setHandOver(handOverCapturedSet);
        shoot(sampleJpeg("1.jpg"));
        shoot(sampleJpeg("2.jpg"));
        if (c.background) {
            shoot(sampleJpeg("back.jpg"));
        } else {
            tap("finish");
            tap("finishConfirmation");
        }
        auto navigation =
            std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController());
        ASSERT_TRUE(navigation);
        // Below processing: the grid, the browser at the newest stored set and the editor.
        ASSERT_EQ(navigation->viewControllers().size(), 4u);
        EXPECT_TRUE(std::dynamic_pointer_cast<ESThumbnailTableViewController>(
            navigation->viewControllers()[0]));
        EXPECT_TRUE(std::dynamic_pointer_cast<ESPhotoBrowser>(navigation->viewControllers()[1]));
        EXPECT_TRUE(std::dynamic_pointer_cast<ESImageProcessingController>(
            navigation->viewControllers().back()));
        finishWork(*set);
        auto top = navigation->viewControllers().back();
        EXPECT_EQ(std::dynamic_pointer_cast<ESImageSelector>(top) != nullptr, c.selectorOnTop);
        EXPECT_EQ(std::dynamic_pointer_cast<ESImageEditor>(top) != nullptr, !c.selectorOnTop);
        // The engine ran on the captures: a result, or the two placements to choose from.
        EXPECT_FALSE((c.background ? set->getFinalImage() : set->getOptionImage1()).empty());
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        screen->dismissViewController(false);
        finishWork(*set);
        ASSERT_EQ(screen->presentedViewController(), nullptr);
    }
}
