#include <gtest/gtest.h>

#include "app/ApplicationScreens.h"
#include "app/LaunchedApplication.h"
#include "common/WorkQueue.h"
#include "editor/ESEffectsView.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/ESImageDatabaseItem.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// The application as `nembrix-app` starts it, headless: the capture screen comes first, and
// its gallery button opens the grid registered by name.
TEST(StartUp, LaunchShowsTheCaptureScreenWhichOpensTheGallery) {
    TempDir home;
    LaunchedApplication app(home);
    // One stored set in the application's own store, so the gallery has something to show.
    ESImageDatabase& store = ESImageDatabase::instance();
    const std::string base = home.path(*store.getUniqueImageNameBase());
    ASSERT_TRUE(writeJpegFile(*ESImageDatabaseItem::fileNameFor(kFinalPictureFile, base),
                              Picture(makeTestCard(160, 120), ImageOrientationUp)));
    ASSERT_TRUE(store.insertImage(base));

    auto capture = app.launch();
    ASSERT_TRUE(capture);
    capture->view();
    capture->onShowImages();
    RunLoop::main().advance(1);
    auto gallery =
        std::dynamic_pointer_cast<NavigationController>(capture->presentedViewController());
    ASSERT_TRUE(gallery);
    ASSERT_FALSE(gallery->viewControllers().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<ESThumbnailTableViewController>(
        gallery->viewControllers().front()));

    capture->dismissViewController(false);
    RunLoop::main().advance(1);
    // The grid's picture jobs finish before the documents directory goes.
    ESCapturedImageSet::instance().queue().sync([] {});
    app.window->setRootViewController(nullptr);
    Application::reset();
}

// At the end the screens go even when a pending animation still holds them, and the effect
// previews they queued have stopped by the time the process ends.
TEST(StartUp, ClosingReleasesHeldScreensAndStopsTheirPreviews) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    auto window = View::create<Window>(Screen::main().bounds());
    Application::shared().setWindow(window);
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    auto picker = ESEffectsView::effectsView();
    screen->view()->addSubview(picker);
    picker->setProcessedImage(Picture(makeTestCard(400, 300), ImageOrientationUp));
    picker->setHorizontal(true);
    picker->reloadData();
    picker->setFrame({0, 468, 320, 100});
    picker->updateLayout();
    ASSERT_GT(picker->pendingPreviews(), 0);
    // An animation that has not ended keeps the screen.
    RunLoop::main().performAfterDelay(0.3, [screen] { screen->view(); });
    std::weak_ptr<ESEffectsView> heldPicker = picker;
    std::weak_ptr<ViewController> heldScreen = screen;
    picker.reset();
    screen.reset();
    ASSERT_FALSE(heldScreen.expired());

    closeApplicationScreens(*window);
    EXPECT_TRUE(heldScreen.expired());
    EXPECT_TRUE(heldPicker.expired());
    EXPECT_FALSE(ESEffectsView::previewQueue().isBusy());
    EXPECT_EQ(RunLoop::main().clockKind(), RunLoop::ClockKind::Virtual);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace nembrix
