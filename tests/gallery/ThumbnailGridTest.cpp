/*
 * Exercises the thumbnail grid as it appears over the camera screen: its rows, background loading,
 * selection and deletion, and the way to the browser and back. showGrid() presents it and waits
 * for the work queue, so pictures are in place when a test starts looking. Tests then find a set's
 * image view through the visible cells, touch it through the window or call the grid's handlers,
 * and compare the store, the files and the navigation stack. Sets have to be in the store before
 * showGrid(), and after scrolling the list must be laid out and its loads finished before its
 * places are read.
 */
#include <gtest/gtest.h>

#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "gallery/GalleryFixture.h"
#include "platform/Button.h"
#include "platform/Renderer.h"
#include "widgets/ESActionSheet.h"

namespace nembrix {
namespace {

class ThumbnailGridTest : public GalleryFixture {
  protected:
    // The first settle() lets the grid appear, finishLoads() waits for the work queued by then and
    // for what it hands back to the main loop, and the last settle() lets the delayed effects of
    // that run out.
    std::shared_ptr<ESThumbnailTableViewController> showGrid() {
        grid = std::make_shared<ESThumbnailTableViewController>(&store, &queue);
        navigation = std::make_shared<NavigationController>(grid);
        camera->presentViewController(navigation, false);
        settle();
        finishLoads();
        settle();
        return grid;
    }

    // Collects the image views of the rows now on the screen. numVisibleItems leaves out the
    // unused positions of a short last row, and views with zero alpha are skipped too. The
    // pointers belong to the cells, which are reused, so look them up again after scrolling.
    std::vector<ESTouchableImageView*> shownPlaces() {
        std::vector<ESTouchableImageView*> places;
        for (const auto& [row, cell] : grid->tableView()->visibleCells()) {
            auto c = std::static_pointer_cast<ESThumbnailViewCell>(cell);
            for (int i = 0; i < c->numVisibleItems; ++i)
                if (auto* p = c->imageViewAtPos(i); p && p->alpha() > 0)
                    places.push_back(p);
        }
        return places;
    }

    // Null when the set is not on the screen, even if the store has it; callers check before using
    // the result.
    ESTouchableImageView* placeOf(int index) {
        for (auto* p : shownPlaces())
            if (p->itemIndex == index)
                return p;
        return nullptr;
    }

    // Taps the real button, found by its title, so the sheet has to be open already. When this
    // returns, the deletion has had time to finish.
    void pressDeleteInSheet() {
        ASSERT_TRUE(grid->deleteSheet());
        settle();  // the sheet has slid in
        for (const auto& v : grid->deleteSheet()->sheetView()->subviews())
            if (auto b = std::dynamic_pointer_cast<Button>(v); b && b->currentTitle() == "Delete") {
                tapView(*b);
                settle();
                return;
            }
        FAIL() << "no Delete entry";
    }

    std::shared_ptr<ESThumbnailTableViewController> grid;
    std::shared_ptr<NavigationController> navigation;
};

TEST_F(ThumbnailGridTest, RowsFollowTheStoreAndTheOrientation) {
    // In orientation 1 two sets share a row, so 5 sets need 3 rows. Orientation 3 fits more into a
    // row, so 5 and 6 sets both need 2.
    const struct {
        int sets;
        int orientation;
        int rows;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {5, 1, 3}, {5, 3, 2}, {6, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sets << " sets, orientation " << c.orientation);
        // The store carries over from case to case; sets are removed or added until the count
        // fits, so the cases may come in any order.
        while (store.getNumImages() > c.sets)
            store.removeImageAt(store.getNumImages() - 1);
        while (store.getNumImages() < c.sets)
            addSet();
        // The device turned on the portrait-only camera: the grid appears turned.
        Application::shared().setDeviceOrientation(c.orientation);
        showGrid();
        EXPECT_EQ(Application::shared().statusBarOrientation(), c.orientation);
        EXPECT_EQ(grid->numRows(), c.rows);
        // Holds because these few rows all fit on the screen; a case with many more sets would
        // show fewer places than it has sets.
        EXPECT_EQ(shownPlaces().size(), size_t(c.sets));
        // The camera screen must be free again before the next case presents a new grid on it.
        camera->dismissViewController(false);
        settle();
    }
}

// Pictures are framed off the main thread and cached; a missing thumbnail file is made again;
// a set without any picture shows an empty frame and can still be deleted.
TEST_F(ThumbnailGridTest, PicturesLoadInTheBackgroundAndMissingOnesAreRemade) {
    const std::string remade = addSet({kFinalPictureFile});  // no thumbnails at all
    addSet();
    const std::string empty = addSet({});
    showGrid();
    const auto places = shownPlaces();
    ASSERT_EQ(places.size(), 3u);
    for (auto* p : places)
        EXPECT_TRUE(p->originalImage()) << p->itemIndex;
    // The set without files counts as well: its empty frame is cached like a picture.
    EXPECT_EQ(grid->cachedPictureCount(), 3u);
    // The picture alone could have been made in memory; this looks for the thumbnail written back
    // to the set's folder, at the size the current screen calls for.
    const std::string thumbnail = *ESImageDatabaseItem::fileNameFor(kPortraitThumbnailFile, remade);
    ASSERT_TRUE(fileExists(thumbnail));
    const auto read = readJpegFile(thumbnail);
    ASSERT_TRUE(read);
    EXPECT_TRUE(ThumbnailMetrics::shared().isCurrentThumbnailSize(
        {read->pixelWidth(), read->pixelHeight()}, false));
    // The empty set's place: the frame alone, transparent in the middle.
    ESTouchableImageView* placeholder = placeOf(2);
    ASSERT_TRUE(placeholder);
    const cv::Mat pixels = placeholder->originalImage()->toPicture().pixels();
    // Channel 3 is alpha.
    EXPECT_EQ(pixels.at<cv::Vec4b>(pixels.rows / 2, pixels.cols / 2)[3], 0);

    // Selection mode comes first, so that the touch selects the place where it would otherwise
    // start opening it. onDelete() then asks through the sheet.
    grid->onAction();
    grid->imageTouchesBegan(*placeholder);
    grid->onDelete();
    pressDeleteInSheet();
    EXPECT_EQ(store.getNumImages(), 2);
    // The empty set was the last of three, so index 2 no longer names anything.
    EXPECT_FALSE(store.getImageAt(2));
    (void)empty;
}

TEST_F(ThumbnailGridTest, ScrollingTwoHundredSetsReusesCells) {
    for (int i = 0; i < 200; ++i)
        addSet({kFinalPictureFile, kPortraitThumbnailFile});
    showGrid();
    // The grid opens at its end.
    EXPECT_TRUE(placeOf(199));
    const size_t cellsShown = grid->tableView()->visibleCells().size();
    // Far fewer than the rows that 200 sets need: cells exist just for what is on the screen.
    EXPECT_LT(cellsShown, 10u);
    int reuses = 0;
    // The handler counts in a local variable, so it is removed below, before that variable goes
    // out of scope.
    NotificationCenter::defaultCenter().addObserver(this,
                                                    kThumbnailViewCellPrepareForReuseNotification,
                                                    [&](const Notification&) { ++reuses; });
    // Goes from the end of the list back to its start. Changing the offset does not bring in the
    // new rows by itself: the layout does, and their pictures are requested then, so it has to
    // come before finishLoads().
    for (double y : {2000.0, 1000.0, 0.0}) {
        grid->tableView()->setContentOffset({0, y});
        grid->tableView()->layoutIfNeeded();
        finishLoads();
        settle();
        for (auto* p : shownPlaces())
            EXPECT_TRUE(p->originalImage()) << "set " << p->itemIndex << " at offset " << y;
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_GT(reuses, 0);
    // One more cell than at the start is allowed, since a row can be cut off at both the top and
    // the bottom edge.
    EXPECT_LE(grid->tableView()->visibleCells().size(), cellsShown + 1);
    EXPECT_TRUE(placeOf(0));
    // Places from all over the list have been shown by now, yet the cache stays within 36
    // pictures.
    EXPECT_LE(grid->cachedPictureCount(), 36u);
}

TEST_F(ThumbnailGridTest, SelectingThreeAndDeletingThemKeepsTheOthersAndTheirFiles) {
    std::vector<std::string> bases;
    for (int i = 0; i < 6; ++i)
        bases.push_back(addSet());
    showGrid();
    grid->onAction();
    EXPECT_EQ(grid->titleText(), "Nembrix");
    EXPECT_FALSE(grid->isDeleteEnabled());
    const struct {
        int index;
        // The steps add up: each one selects a further set while the earlier ones stay selected.
        // The first title is singular.
        const char* title;
    } steps[] = {{1, "1 Photo Selected"}, {3, "2 Photos Selected"}, {4, "3 Photos Selected"}};
    for (const auto& s : steps) {
        ESTouchableImageView* place = placeOf(s.index);
        ASSERT_TRUE(place) << s.index;
        grid->imageTouchesBegan(*place);
        EXPECT_TRUE(place->selected());
        EXPECT_EQ(grid->titleText(), s.title);
        EXPECT_TRUE(grid->isDeleteEnabled());
    }
    grid->onDelete();
    ASSERT_TRUE(grid->deleteSheet());
    EXPECT_EQ(grid->deleteSheet()->title(), "Delete Selected Photos");
    pressDeleteInSheet();
    EXPECT_FALSE(grid->selectionMode());
    ASSERT_EQ(store.getNumImages(), 3);
    // The chosen indexes have gaps between them on purpose. Indexes shift as sets go: once 1 is
    // removed, 3 names the former 4, so deleting upwards by the old numbers would take the wrong
    // sets.
    const std::vector<std::string> kept = {bases[0], bases[2], bases[5]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.getImageAt(i)->imagePath(), kept[size_t(i)]);
        EXPECT_TRUE(
            fileExists(*ESImageDatabaseItem::fileNameFor(kFinalPictureFile, kept[size_t(i)])));
    }
    // Removing a set from the list is not enough; its files must be gone from the folder too.
    for (const int gone : {1, 3, 4}) {
        for (const int kind : {kFinalPictureFile, kPortraitThumbnailFile, kFirstCaptureFile})
            EXPECT_FALSE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, bases[size_t(gone)])));
    }
}

TEST_F(ThumbnailGridTest, TapOpensTheBrowserAtTheSetAndTwoFingersOrMovingOffOpenNothing) {
    for (int i = 0; i < 4; ++i)
        addSet();
    showGrid();
    // With two places to a row, 0 and 1 share the first row and 2 starts the second. Nothing
    // scrolls in this test, so these pointers keep standing for the same sets.
    ESTouchableImageView* first = placeOf(1);
    ESTouchableImageView* second = placeOf(2);
    ASSERT_TRUE(first && second);
    const Point a = first->convertRectTo(first->bounds(), nullptr).center();
    const Point b = second->convertRectTo(second->bounds(), nullptr).center();
    // Starts on one picture, ends on another: nothing opens, the first looks normal again.
    window->touchDown(1, a);
    EXPECT_TRUE(first->activated());
    window->touchUp(1, b);
    settle();
    EXPECT_FALSE(first->activated());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // A second finger down, in the same row or another, and either finger lifted first: no tap.
    const ESTouchableImageView* sameRow = placeOf(0);
    ASSERT_TRUE(sameRow);
    const Point c = sameRow->convertRectTo(sameRow->bounds(), nullptr).center();
    // Four runs: the second finger in the other row (b) or in the same one (c), each with either
    // finger lifted first. The first finger never leaves its picture, so the second finger alone
    // must be what prevents the tap.
    for (const Point other : {b, c}) {
        for (const bool firstLiftedFirst : {true, false}) {
            SCOPED_TRACE(firstLiftedFirst ? "first finger lifted first" : "second lifted first");
            window->touchDown(1, a);
            window->touchDown(2, other);
            if (firstLiftedFirst) {
                window->touchUp(1, a);
                window->touchUp(2, other);
            } else {
                window->touchUp(2, other);
                window->touchUp(1, a);
            }
            settle();
            EXPECT_FALSE(first->activated());
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
        }
    }

    // An ordinary tap still works after all the rejected touches, so none of them left the grid
    // blocked.
    window->tap(a);
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto browser = std::dynamic_pointer_cast<ESPhotoBrowser>(navigation->viewControllers().back());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->currentPageIndex(), 1);
}

TEST_F(ThumbnailGridTest, OpensAtTheEnd) {
    for (int i = 0; i < 12; ++i)
        addSet();
    showGrid();
    EXPECT_TRUE(placeOf(11));
    EXPECT_DOUBLE_EQ(grid->scrollPosition(), 1);
    const double offset = grid->tableView()->contentOffset().y;
    // Above zero means the twelve sets do not fit on one screen; otherwise the start and the end
    // would be the same place and the test would show nothing.
    EXPECT_GT(offset, 0);
    // Drawing lays every view out; the grid stays where it is.
    ASSERT_TRUE(writeSnapshotPng(*window, 2, dir.path("grid.png")));
    EXPECT_DOUBLE_EQ(grid->tableView()->contentOffset().y, offset);
}

TEST_F(ThumbnailGridTest, CameraButtonClosesTheGallery) {
    addSet();
    showGrid();
    grid->onCamera();
    settle();
    EXPECT_EQ(camera->presentedViewController(), nullptr);
    // Closing the gallery also leaves the status bar hidden for the camera screen.
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
}

// The grid draws its title larger, in a label of its own; a screen pushed above it (the editor
// of a stored set) shows its title in the bar's usual look, as when no grid came before.
TEST_F(ThumbnailGridTest, ScreensPushedAboveTheGridKeepTheBarsTitleLook) {
    addSet();
    // Measured on a fresh bar that no grid has touched, so the comparison does not depend on a
    // fixed font size.
    const double usual = NavigationBar({0, 0, 320, 44}).titleLabel()->font().pointSize;
    showGrid();
    auto& bar = navigation->navigationBar();
    auto gridTitle = std::dynamic_pointer_cast<Label>(grid->navigationItem().titleView);
    ASSERT_TRUE(gridTitle);
    EXPECT_EQ(gridTitle->text(), "Nembrix");
    EXPECT_DOUBLE_EQ(gridTitle->font().pointSize, 22);
    EXPECT_EQ(gridTitle->superview(), bar.get());
    // The bar's own label must be hidden while the grid's label is in the bar, or two titles would
    // overlap.
    EXPECT_TRUE(bar->titleLabel()->isHidden());

    auto pushed = std::make_shared<ViewController>();
    pushed->title = "Edit Photo";
    navigation->pushViewController(pushed, false);
    settle();
    // The local pointer keeps the label alive, so it can still be asked for its parent after
    // leaving the bar.
    EXPECT_EQ(gridTitle->superview(), nullptr);
    EXPECT_FALSE(bar->titleLabel()->isHidden());
    EXPECT_EQ(bar->titleLabel()->text(), "Edit Photo");
    EXPECT_DOUBLE_EQ(bar->titleLabel()->font().pointSize, usual);
    EXPECT_EQ(bar->titleLabel()->shadowColor(), NavigationBar({}).titleLabel()->shadowColor());

    navigation->popViewController(false);
    settle();
    // Asked from the navigation item again, so the check also holds if the grid comes back with a
    // new label.
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(grid->navigationItem().titleView)->superview(),
              bar.get());
    EXPECT_TRUE(bar->titleLabel()->isHidden());
}

TEST_F(ThumbnailGridTest, TappingTheStatusBarScrollsToTheFirstRow) {
    for (int i = 0; i < 12; ++i)
        addSet();
    showGrid();
    // The list must be away from its start, or the tap would have nothing to do.
    ASSERT_GT(grid->tableView()->contentOffset().y, 0);
    window->tap({160, 10});
    settle();
    // The next frame lays the rows out where the list now stands.
    window->layoutIfNeeded();
    finishLoads();
    settle();
    EXPECT_DOUBLE_EQ(grid->tableView()->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(grid->scrollPosition(), 0);
    EXPECT_TRUE(placeOf(0));
    // The browser opened over the grid: its pages do not scroll to the top, nor does the grid
    // behind it.
    grid->tableView()->setContentOffset({0, grid->tableView()->maximumContentOffset().y});
    // Noted before the browser covers the grid. The same tap as above must now leave this offset
    // as it is, though the grid is still in the navigation stack.
    const double bottom = grid->tableView()->contentOffset().y;
    navigation->pushViewController(std::make_shared<ESPhotoBrowser>(&store), false);
    settle();
    window->tap({160, 10});
    settle();
    EXPECT_DOUBLE_EQ(grid->tableView()->contentOffset().y, bottom);
}

}  // namespace
}  // namespace nembrix
