/*
 * Runs the photo browser against a store of real picture files and checks paging, deleting, hiding
 * bars, editing and sharing. Sets are added first; showBrowser() then presents a navigation
 * controller on the camera screen, pushes the browser onto it and waits for the current picture.
 * Pictures load on other threads while animations and delays follow the virtual clock, so the
 * helpers both pump the loop and advance time before a test looks at the result. Sheet entries and
 * page taps go through the window as touches, whereas the bar buttons' handlers are called
 * directly.
 */
#include <gtest/gtest.h>

#include "common/Log.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/GalleryFixture.h"
#include "imagesets/DocumentsLock.h"
#include "platform/Button.h"
#include "sharing/ESShareViewController.h"
#include "platform/SystemActionSheet.h"
#include "sharing/MimeReader.h"
#include "sharing/TestSharingEnvironment.h"
#include "widgets/ESActionSheet.h"

namespace nembrix {
namespace {

class PhotoBrowserTest : public GalleryFixture {
  protected:
    // The makers are static and outlive a test, and a maker may capture the test's locals by
    // reference. They are cleared before the base class dismisses the screens.
    void TearDown() override {
        ESPhotoBrowser::setEditorMaker({});
        ESPhotoBrowser::setShareScreenMaker({});
        GalleryFixture::TearDown();
    }

    // The browser pushed over a grid stand-in inside the gallery's presentation, at `page`.
    std::shared_ptr<ESPhotoBrowser> showBrowser(unsigned page) {
        browser = std::make_shared<ESPhotoBrowser>(&store);
        browser->wantsFullScreenLayout = false;
        browser->setInitialPageIndex(page);
        // The plain controller at the root takes the grid's place, so the stack holds two screens
        // once the browser is pushed and three with an editor on top.
        navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        camera->presentViewController(navigation, false);
        navigation->pushViewController(browser, false);
        settle();
        waitForPictures();
        return browser;
    }

    // Background loads end on other threads: pump until none is running.
    void waitForPictures() {
        // Waiting also ends when there is no current page (a negative index), the page is not
        // displayed or it has no photo; otherwise an empty gallery would run into the time limit.
        // The current page alone is looked at, so a neighbour may still be loading afterwards.
        ASSERT_TRUE(pumpUntil([&] {
            const int current = browser->currentPageIndex();
            auto page = current >= 0 ? browser->pageDisplayedAtIndex(unsigned(current)) : nullptr;
            return !page || !page->photo() || !page->photo()->isLoadingInProgress();
        }));
        // This moves the virtual clock on by a second, which counts towards the bars' hiding
        // delay.
        settle();
    }

    // Moves the pager straight to the page without a touch. One page is one pager width, taken
    // from the pager's own bounds and not the window's.
    void swipeTo(unsigned page) {
        auto& pager = *browser->pagingScrollView();
        pager.setContentOffset({pager.bounds().width() * page, 0});
        waitForPictures();
    }

    // A finger drawn from right to left across the screen, then the pages come to rest.
    void swipeLeft() {
        const Rect b = window->bounds();
        window->drag({b.width() - 40, b.midY()}, {40, b.midY()}, 8);
        RunLoop::main().advance(2);
        waitForPictures();
    }

    // Finds the button by its title among the direct subviews of the sheet and taps it where it
    // stands on the screen. That is why the sheet must have finished sliding in first. The second
    // settle() lets the chosen action and the closing animation run before the caller checks
    // anything.
    void chooseInSheet(const std::shared_ptr<ESActionSheet>& sheet, const std::string& entry) {
        ASSERT_TRUE(sheet);
        settle();  // the sheet has slid in
        for (const auto& v : sheet->sheetView()->subviews())
            if (auto b = std::dynamic_pointer_cast<Button>(v); b && b->currentTitle() == entry) {
                tapView(*b);
                settle();
                return;
            }
        FAIL() << "no entry " << entry;
    }

    std::shared_ptr<ESPhotoBrowser> browser;
    std::shared_ptr<NavigationController> navigation;
};

TEST_F(PhotoBrowserTest, TitleCountsPagesFromOne) {
    addSet();
    showBrowser(0);
    // A single set gets an empty title, not "1 of 1".
    EXPECT_EQ(browser->navigationItem().title, "");
    camera->dismissViewController(false);
    settle();
    addSet();
    addSet();
    showBrowser(1);
    EXPECT_EQ(browser->currentPageIndex(), 1);
    EXPECT_EQ(browser->navigationItem().title, "2 of 3");
    swipeLeft();
    EXPECT_EQ(browser->currentPageIndex(), 2);
    EXPECT_EQ(browser->navigationItem().title, "3 of 3");
    // The current page shows its picture.
    auto page = browser->pageDisplayedAtIndex(2);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->photoImageView().image());
}

// Pages through 12 sets: never more than four pictures decoded, always from current - 2 to
// current + 1, and at most two pages wait for reuse.
TEST_F(PhotoBrowserTest, PagingKeepsAWindowOfFourPictures) {
    // Shades run from 0 to 220, within the range of a colour byte, so the twelve pictures differ.
    for (int i = 0; i < 12; ++i)
        addSet({kFinalPictureFile}, i * 20);
    showBrowser(0);
    for (unsigned page = 1; page < 12; ++page) {
        swipeTo(page);
        ASSERT_EQ(browser->currentPageIndex(), int(page));
        const auto loaded = browser->loadedPhotoIndexes();
        EXPECT_LE(loaded.size(), 4u) << "page " << page;
        for (unsigned index : loaded) {
            // Compared as signed numbers: at page 1 the lower limit is -1, which would wrap to a
            // huge value if unsigned. At page 5 the allowed indexes are 3 to 6.
            EXPECT_GE(int(index), int(page) - 2) << "page " << page;
            EXPECT_LE(index, page + 1) << "page " << page;
        }
        EXPECT_LE(browser->recycledPageCount(), 2u);
    }
    // Swiping back brings the pictures back.
    swipeTo(5);
    // At page 11 nothing below index 9 was allowed to stay loaded, so picture 5 has been loaded
    // again here.
    auto shown = browser->pageDisplayedAtIndex(5);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->photoImageView().image());
}

// The first set has no files at all, so its photo has no path and its page no picture. The second
// has just the first capture, which is used in place of the final picture.
TEST_F(PhotoBrowserTest, MissingPicturesShowAnEmptyPage) {
    addSet({});
    addSet({kFirstCaptureFile});
    showBrowser(0);
    auto empty = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->photoImageView().image());
    EXPECT_FALSE(empty->photo()->photoPath());
    swipeTo(1);
    auto capture = browser->pageDisplayedAtIndex(1);
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->photoImageView().image()) << "the first capture stands in";
}

TEST_F(PhotoBrowserTest, DeletingTheLastOfFiveShowsTheNewLastAndTheOnlyOneClosesTheGallery) {
    std::vector<std::string> bases;
    for (int i = 0; i < 5; ++i)
        bases.push_back(addSet());
    showBrowser(4);
    browser->deleteButtonPressed();
    chooseInSheet(browser->deleteSheet(), "Delete");
    EXPECT_EQ(store.getNumImages(), 4);
    EXPECT_FALSE(fileExists(*ESImageDatabaseItem::fileNameFor(kFinalPictureFile, bases[4])));
    // Index 4 no longer exists among four sets, so the browser moves back to 3, the new last page.
    EXPECT_EQ(browser->currentPageIndex(), 3);
    EXPECT_EQ(browser->navigationItem().title, "4 of 4");

    // Cancel keeps everything.
    browser->deleteButtonPressed();
    chooseInSheet(browser->deleteSheet(), "Cancel");
    EXPECT_EQ(store.getNumImages(), 4);

    // The store is cut down to one set directly, without the browser's delete button. The old
    // browser is then dismissed and a new one opened on what is left.
    while (store.getNumImages() > 1)
        store.removeImageAt(0);
    camera->dismissViewController(false);
    settle();
    showBrowser(0);
    browser->deleteButtonPressed();
    chooseInSheet(browser->deleteSheet(), "Delete");
    EXPECT_EQ(store.getNumImages(), 0);
    EXPECT_EQ(camera->presentedViewController(), nullptr) << "the gallery closed";
}

TEST_F(PhotoBrowserTest, DeletingWhileAnotherProgramChangesTheFolderSaysSoAndKeepsThePhoto) {
    const std::string base = addSet();
    addSet();
    showBrowser(0);
    {
        // Takes the folder's lock without waiting and keeps it until the end of this block. The
        // assertion after it matters: without the lock held, the deletion would simply succeed.
        DocumentsLock other(store.documentsDirectory(), std::chrono::milliseconds(0));
        ASSERT_TRUE(other.held());
        browser->deleteButtonPressed();
        chooseInSheet(browser->deleteSheet(), "Delete");
        EXPECT_EQ(store.getNumImages(), 2);
        EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kFinalPictureFile, base)));
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        EXPECT_NE(AlertView::visibleAlerts()[0]->message().find("Another program is using"),
                  std::string::npos);
        AlertView::visibleAlerts()[0]->dismiss();
    }
    // The lock went with the block above, so the same steps now delete the photo.
    browser->deleteButtonPressed();
    chooseInSheet(browser->deleteSheet(), "Delete");
    EXPECT_EQ(store.getNumImages(), 1);
}

TEST_F(PhotoBrowserTest, BarsHideFiveSecondsAfterTheLastTouchAndATapBringsThemBack) {
    addSet();
    addSet();
    showBrowser(0);
    // Opening the browser has already used up virtual seconds. Showing the bars again restarts the
    // five-second wait, so the times below count from here: visible at 4.9 s, hidden at 5.4 s.
    browser->setControlsHidden(false, false, false);  // the last interaction
    RunLoop::main().advance(4.9);
    EXPECT_FALSE(browser->areControlsHidden());
    RunLoop::main().advance(0.5);
    EXPECT_TRUE(browser->areControlsHidden());
    auto page = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(page);
    tapView(*page);
    RunLoop::main().advance(0.2);
    EXPECT_TRUE(browser->areControlsHidden()) << "a single tap acts 0.3 s later";
    RunLoop::main().advance(0.5);
    EXPECT_FALSE(browser->areControlsHidden());
}

TEST_F(PhotoBrowserTest, EditOpensTheEditorForTheCurrentSetAfterZoomingOut) {
    for (int i = 0; i < 3; ++i)
        addSet({kFinalPictureFile}, 0, {1200, 900});  // large enough to zoom into
    std::vector<int> opened;
    ESPhotoBrowser::setEditorMaker([&](int index, ViewControllerPtr from) {
        EXPECT_EQ(from.get(), browser.get());
        opened.push_back(index);
        return std::make_shared<ViewController>();
    });
    showBrowser(2);
    auto page = browser->pageDisplayedAtIndex(2);
    ASSERT_TRUE(page);
    page->setZoomScale(page->maximumZoomScale(), false);
    // If the two scales were equal there would be no zoom to undo, and the check that the editor
    // waits for it would mean nothing.
    ASSERT_NE(page->zoomScale(), page->minimumZoomScale());
    browser->onEdit();
    EXPECT_TRUE(opened.empty()) << "first the zoom goes back";
    settle();
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

// Share shows the share screen with the upright picture; e-mail writes a message whose one
// picture part decodes to the page's picture.
TEST_F(PhotoBrowserTest, SharingByEmailWritesTheShownPicture) {
    addSet();
    SharingKit::configure({}, testSharingEnvironment(dir));
    // The share screen as the application makes it for the browser.
    ESPhotoBrowser::setShareScreenMaker([](Picture picture, ESShareViewDelegate* delegate) {
        auto share = std::make_shared<ESShareViewController>();
        share->imageToShare = std::move(picture);
        share->sharingDelegate = delegate;
        return share;
    });
    showBrowser(0);
    browser->actionButtonPressed();
    settle();
    auto share = std::dynamic_pointer_cast<ESShareViewController>(browser->shareScreen());
    ASSERT_TRUE(share);
    EXPECT_TRUE(browser->isSharing());
    EXPECT_FALSE(share->imageToShare.empty());
    // Kept for comparison with the picture in the message once sharing has ended.
    const Picture shown = share->imageToShare;
    share->onButtonDown(0, kEmailSharer);
    settle();
    EXPECT_FALSE(browser->isSharing());
    ASSERT_TRUE(browser->pageDisplayedAtIndex(0)) << "the pages were kept while sharing";
    const auto outbox = std::filesystem::directory_iterator(dir.path("documents/outbox"));
    const auto file = outbox->path().string();
    const auto bytes = readFileBytes(file);
    ASSERT_TRUE(bytes);
    const ReadMessage read = readMessage(std::string(bytes->begin(), bytes->end()));
    int pictures = 0;
    for (const auto& part : read.parts) {
        if (part.type != "image/jpeg")
            continue;
        ++pictures;
        const auto decoded = decodeJpeg(reinterpret_cast<const uint8_t*>(part.content.data()),
                                        part.content.size(), "mail");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), shown.pixelWidth());
        // JPEG is lossy, so the colours may differ slightly from the shown picture.
        EXPECT_LE(maxColourDifference(decoded->pixels(), shown.pixels()), 12);
    }
    // Also catches a message without a JPEG part, for which the loop above would have checked
    // nothing.
    EXPECT_EQ(pictures, 1);
    // The configuration is shared by the whole process and refers to this test's directory, so it
    // is reset.
    SharingKit::configure({}, {});
}

}  // namespace
}  // namespace nembrix
