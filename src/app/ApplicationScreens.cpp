/*
 * Connects the application's screens with each other and with the stored photos, from launch to
 * closing. The registry and the browser's makers are set up once, so that screens can later be
 * created on demand; the capture screen gets handOverCapturedSet as its callback, which the launch
 * checks reuse for an unfinished photo. Closing takes two steps: finishWorkBeforeClosing quiets
 * the set's queue while the screens still exist, and closeApplicationScreens then takes them down.
 * Both work on the process-wide Application and main RunLoop.
 */
#include "app/ApplicationScreens.h"

#include "app/DocumentsAtStart.h"
#include "capture/ESCameraCaptureViewController.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "editor/ESEffectsView.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SaveProblem.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Registry.h"
#include "platform/RunLoop.h"
#include "sharing/ESShareViewController.h"

namespace nembrix {

namespace {

// handOverCapturedSet fills the same fields itself, with -1 in place of an index, because its
// editor is built on the captured set.
std::shared_ptr<ESImageEditor> editorForStoredSet(int index, ViewControllerPtr browser) {
    auto editor = std::make_shared<ESImageEditor>();
    editor->currentImage = index;
    editor->browser = std::move(browser);
    editor->imageIsProcessed = false;
    editor->imageSelectorShown = false;
    return editor;
}

}  // namespace

void registerApplicationScreens() {
    Registry& registry = Registry::shared();
    registry.registerScreen("ThumbnailNavigationController", [] {
        return std::make_shared<NavigationController>(
            std::make_shared<ESThumbnailTableViewController>());
    });
    registry.registerScreen("PhotoBrowser", [] { return std::make_shared<ESPhotoBrowser>(); });
    registry.registerScreen("ESImageEditor", [] { return std::make_shared<ESImageEditor>(); });
    registry.registerScreen("ESImageProcessingController",
                            [] { return std::make_shared<ESImageProcessingController>(); });
    registry.registerScreen("ESShareViewController",
                            [] { return std::make_shared<ESShareViewController>(); });
    ESPhotoBrowser::setEditorMaker([](int index, ViewControllerPtr browser) {
        return editorForStoredSet(index, std::move(browser));
    });
    // The delegate travels as a plain pointer, so whoever asks for the share screen has to outlive
    // its use of it.
    ESPhotoBrowser::setShareScreenMaker([](Picture picture, ESShareViewDelegate* delegate) {
        auto share = std::make_shared<ESShareViewController>();
        share->imageToShare = std::move(picture);
        share->sharingDelegate = delegate;
        return share;
    });
}

// The new screens get plain pointers to the set that the capture screen hands out, so that set has
// to outlast them.
void handOverCapturedSet(ESCameraCaptureViewController& capture) {
    ESCapturedImageSet* set = &capture.imageSet();
    ESImageDatabase* store = capture.store();
    auto grid = std::make_shared<ESThumbnailTableViewController>(store, &set->queue());
    auto browser = std::make_shared<ESPhotoBrowser>(store);
    browser->wantsFullScreenLayout = false;
    const int stored = (store ? *store : ESImageDatabase::instance()).getNumImages();
    // Clamped before the cast, since -1 would turn into a huge unsigned page. 5 stored sets open
    // page 4, an empty store page 0.
    browser->setInitialPageIndex(static_cast<unsigned>(std::max(0, stored - 1)));
    // The processing job is queued behind the temporary files on the set's serial queue, so the
    // files exist before processing reads the pictures.
    auto editor = std::make_shared<ESImageEditor>(set, store);
    editor->currentImage = -1;
    editor->browser = browser;
    editor->imageIsProcessed = false;
    editor->imageSelectorShown = false;
    auto processing = std::make_shared<ESImageProcessingController>(set);
    processing->currentImage = -1;
    processing->editor = editor;
    auto navigation = std::make_shared<NavigationController>(grid);
    // The whole stack is in place before it is presented, with the processing screen last and so
    // on top.
    navigation->setViewControllers({grid, browser, editor, processing}, false);
    capture.presentViewController(navigation, true);
}

ViewControllerPtr makeCaptureScreen() {
    auto capture = std::make_shared<ESCameraCaptureViewController>();
    capture->setHandOver(handOverCapturedSet);
    return capture;
}

void checkDocumentsAtLaunch(Window& window) {
    DocumentsAtStart what;
    what.directory = documentsDirectory();
    what.settings = &Settings::shared();
    auto capture =
        std::dynamic_pointer_cast<ESCameraCaptureViewController>(window.rootViewController());
    if (capture) {
        what.set = &capture->imageSet();
        // The callback can run long after this function, from a button of a sheet. A weak pointer
        // keeps it from holding the capture screen alive, and a press after the screen is gone
        // does nothing.
        std::weak_ptr<ESCameraCaptureViewController> weak = capture;
        what.handOver = [weak] {
            if (auto screen = weak.lock())
                handOverCapturedSet(*screen);
        };
    }
    // The store is made only for a folder that can hold it.
    if (!SaveProblem::checkDirectory(what.directory))
        what.store = &ESImageDatabase::instance();
    // With another kind of root screen, no set or hand-over is filled in here. For an unusable
    // folder the callee repeats the directory check and tells the user.
    checkDocumentsAtStart(what, window);
}

void finishWorkBeforeClosing(ESCapturedImageSet* set) {
    Application::shared().beginTermination();
    if (!set)
        return;
    // Captures not yet stored are offered at the next start, whatever the screens do as they go.
    const auto keepCaptures = [set] { set->releaseTemporaryFiles(); };
    // An idle queue has no job that could still be using the temporary files, so they can be
    // released at once.
    if (!set->queue().isBusy()) {
        keepCaptures();
        return;
    }
    ESLog("Closing: stopping the work on the set");
    set->stopProcessing();
    constexpr double kWorkBound = 60;
    // The main loop has to keep running during the wait, because the job may itself be waiting for
    // this thread.
    if (!RunLoop::main().runUntil([set] { return !set->queue().isBusy(); }, kWorkBound))
        ESLog("Closing: the set's work did not end within %.0f s", kWorkBound);
    // What the job handed over last (its failure, once stopped) runs now, while the screens are
    // still there.
    RunLoop::main().drainDispatched();
    // Asked again because the wait can time out. A job still running may be reading the files, so
    // the set is then left alone.
    if (!set->queue().isBusy())
        keepCaptures();
}

void closeApplicationScreens(Window& window) {
    Application::shared().beginTermination();
    window.setRootViewController(nullptr);
    Application::reset();
    // The clock kind is read from the old loop before the reset replaces it.
    RunLoop::reset(RunLoop::main().clockKind());
    ESEffectsView::finishPreviews();
}

}  // namespace nembrix
