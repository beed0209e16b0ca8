/*
 * Fills a grid of framed thumbnails: the table asks for a row, cellForRow() takes pictures from
 * the cache, and loadPicture() makes those not cached on the work queue and hands them back
 * through the main run loop. The scroll position is kept as a fraction from 0 to 1, written by
 * scrolled() and turned back into an offset by updateUiForOrientation(), so it survives a change
 * in the number of rows. Marked pictures are a set of indexes that feeds the cells, the title and
 * the Delete button. handleInterfaceOrientation() sets the pictures per row, so it must run before
 * rows or content height are counted for a new orientation.
 */
#include "gallery/ESThumbnailTableViewController.h"

#include <cmath>

#include "common/WorkQueue.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ThumbnailFrame.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SaveProblem.h"
#include "imagesets/Thumbnails.h"
#include "platform/Application.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/devices/ESVolumeButtonListener.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESBarButton.h"

namespace nembrix {

namespace {

constexpr double kShadowHeight = 4;
constexpr double kBottomInset = 5;
// In seconds; the pressed look stays on screen this long before the browser is pushed.
constexpr double kOpenDelay = 0.05;
// Six frame points scaled by the thumbnail's 238:312 shape.
constexpr double kContentHeightExtra = 4.576923;

}  // namespace

// Store and queue are held by reference and not owned, so objects passed in must outlive the
// screen. A null argument selects the shared instance.
ESThumbnailTableViewController::ESThumbnailTableViewController(ESImageDatabase* store,
                                                               WorkQueue* queue)
    : store_(store ? *store : ESImageDatabase::instance()),
      queue_(queue ? *queue : ESCapturedImageSet::instance().queue()) {}

ESThumbnailTableViewController::~ESThumbnailTableViewController() {
    // Delayed calls hold a weak reference to alive_ and find it gone; cancelling them here could
    // run while the run loop is releasing a finished timer that held this screen.
    *alive_ = false;
    // The observer block and the sheet's entries capture this without consulting alive_, so both
    // ties are cut by hand.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (deleteSheet_)
        deleteSheet_->close();
}

int ESThumbnailTableViewController::getNumThumbnails() {
    return store_.getNumImages();
}

// Rounds up so that a part-filled last row counts: 7 pictures at 2 per row give (7 + 1) / 2 = 4
// rows, at 3 per row (7 + 2) / 3 = 3. An empty store gives 0.
int ESThumbnailTableViewController::numRows() {
    const int n = getNumThumbnails();
    return (n + _itemsPerRow - 1) / _itemsPerRow;
}

// Orientations 1 and 2 get the larger title, just as they get the default bar metrics in
// updateNavigationBar(); any other value gets the smaller one.
double ESThumbnailTableViewController::fontSizeForOrientation(int orientation) {
    return orientation == 1 || orientation == 2 ? 22 : 18;
}

// Leaves out the status bar: handleInterfaceOrientation() adds it separately, and
// heightForOrientation() has already taken it off.
double ESThumbnailTableViewController::topInset(int orientation) {
    return barHeightForOrientation(orientation) + 3;
}

// The row count comes from _itemsPerRow as last set, not from the orientation passed in. Unless
// handleInterfaceOrientation() has run for the same orientation, the result mixes the row height
// of one layout with the row count of another.
double ESThumbnailTableViewController::contentHeightForOrientation(int orientation) {
    return ThumbnailMetrics::shared().cellHeight(orientation) * numRows() + kContentHeightExtra;
}

// The screen size is read as its upright size, so when turned the width serves as the height: 320
// by 480 with a 20-point status bar gives 460 upright and 300 turned.
double ESThumbnailTableViewController::heightForOrientation(int orientation) {
    const Size screen = Screen::main().size;
    const double statusBar = Application::shared().statusBarFrame().height();
    return (isLandscape(orientation) ? screen.width : screen.height) - statusBar;
}

// ----- screen life

void ESThumbnailTableViewController::viewDidLoad() {
    const Rect b = view()->bounds();
    view()->setBackgroundPattern(Image::named("backgroundSmall"));
    tableView_ = View::create<TableView>(b);
    tableView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    tableView_->setBackgroundPattern(Image::named("backgroundSmall"));
    // One table item is a whole row of pictures, so the table is given the row count, not the
    // picture count.
    tableView_->numberOfItems = [this] { return numRows(); };
    tableView_->cellForItem = [this](CellContainerView& table, int row) {
        return cellForRow(table, row);
    };
    tableView_->delegate.didScroll = [this](ScrollView&) { scrolled(); };
    topShadow_ = View::create<View>(Rect{0, 0, b.width(), kShadowHeight});
    topShadow_->setBackgroundPattern(Image::named("topBarShadow"));
    view()->addSubview(tableView_);
    // Added after the table so that the shadow lies over the rows.
    view()->addSubview(topShadow_);
    // The first appearance starts at the end of the list; scrollToLastItem() clears the flag, and
    // later appearances return to the saved fraction.
    _shallScrollToLastItem = true;
    _hideItems = false;
    NotificationCenter::defaultCenter().addObserver(
        this, kThumbnailViewCellPrepareForReuseNotification, [this](const Notification& n) {
            // The notification's object is the cell that posted it from prepareForReuse(). It
            // arrives as const, but the handler has to change the cell.
            auto* cell =
                const_cast<ESThumbnailViewCell*>(static_cast<const ESThumbnailViewCell*>(n.object));
            tableViewCellIsPreparingForReuse(*cell);
        });
}

void ESThumbnailTableViewController::viewWillAppear(bool) {
    // Must precede updateNavigationBar(), which picks the buttons by this flag.
    _selectionMode = false;
    tableView_->setScrollsToTop(true);
    updateNavigationBar();
    Application::shared().setStatusBarHidden(false, true);
    const int orientation = Application::shared().statusBarOrientation();
    // Both branches end in updateUiForOrientation(), which also lifts the block on scroll updates
    // left by viewWillDisappear().
    if (_shallScrollToLastItem)
        scrollToLastItem();
    else
        updateUiForOrientation(orientation);
    handleInterfaceOrientation(orientation);
    std::weak_ptr<bool> alive = alive_;
    // The listener is shared and keeps the block after this call returns, so the block checks that
    // the screen still exists before using it.
    ESVolumeButtonListener::instance().setOnChangeBlock([this, alive] {
        if (!alive.expired())
            volumeButtonPressed();
    });
}

void ESThumbnailTableViewController::viewWillDisappear(bool) {
    _imageCache.removeAllObjects();
    // An empty block ends the screen's hold on the volume buttons, so they close the gallery only
    // while it is showing.
    ESVolumeButtonListener::instance().setOnChangeBlock({});
    // Layout changes while the screen is away must not overwrite the saved fraction.
    _dontUpdateScrollPos = true;
}

void ESThumbnailTableViewController::didReceiveMemoryWarning() {
    _imageCache.removeAllObjects();
}

// Before the turn the scroll fraction is frozen and the rows are reloaded hidden, so the old
// layout is not seen stretching. The fraction is applied to the new layout in
// willAnimateRotationToInterfaceOrientation(), and the rows return in
// didRotateFromInterfaceOrientation().
void ESThumbnailTableViewController::willRotateToInterfaceOrientation(int, double) {
    _dontUpdateScrollPos = true;
    _hideItems = true;
    tableView_->reloadData();
}

void ESThumbnailTableViewController::willAnimateRotationToInterfaceOrientation(int orientation,
                                                                               double) {
    updateUiForOrientation(orientation);
    updateNavigationBar();
}

void ESThumbnailTableViewController::didRotateFromInterfaceOrientation(int) {
    _hideItems = false;
    tableView_->reloadData();
    _dontUpdateScrollPos = false;
}

// ----- layout and scroll position

void ESThumbnailTableViewController::handleInterfaceOrientation(int orientation) {
    const ThumbnailMetrics& m = ThumbnailMetrics::shared();
    const double statusBar = Application::shared().statusBarFrame().height();
    const double bar = barHeightForOrientation(orientation);
    if (auto* nav = navigationController()) {
        auto& navBar = nav->navigationBar();
        navBar->setFrame({navBar->frame().x(), statusBar, navBar->frame().width(), bar});
        topShadow_->setFrame(
            {navBar->frame().x(), statusBar + bar, navBar->frame().width(), kShadowHeight});
    }
    // numRows() and cellForRow() both divide the pictures by this value, so the table needs a
    // reload after it changes; updateUiForOrientation() does that.
    _itemsPerRow = m.numberOfItemsForOrientation(orientation);
    tableView_->rowHeight = m.cellHeight(orientation);
    // The list starts under the bar (the top inset) and keeps 5 points at the bottom.
    const Rect b = view()->bounds();
    // With a 20-point status bar and a 44-point bar, the top is 20 + 44 + 3 = 67, and a view 480
    // high leaves 480 - 67 - 5 = 408 for the list. The lower limit of 0 keeps a very small view
    // from giving a negative height.
    const double top = statusBar + topInset(orientation);
    tableView_->setFrame({0, top, b.width(), std::max(0.0, b.height() - top - kBottomInset)});
}

void ESThumbnailTableViewController::scrolled() {
    // Set while code, not the user, moves the list; recording those positions would lose the place
    // to return to.
    if (_dontUpdateScrollPos)
        return;
    const int orientation = Application::shared().statusBarOrientation();
    const double inset = topInset(orientation);
    const double total = contentHeightForOrientation(orientation) + inset + kBottomInset;
    const double visible = heightForOrientation(orientation);
    // The difference is the scrollable distance. With 1000 points of rows, an inset of 47 and 460
    // visible, total is 1052 and the distance 592, the same as 1000 less a list height of 408.
    // Rows that all fit would make the divisor zero or negative, hence the other branch.
    if (total > visible) {
        const double offset = tableView_->contentOffset().y - inset;  // as if the inset scrolled
        // The inset taken off above is added back here, so the fraction is the table's own offset
        // over the distance: 296 / 592 = 0.5. The clamp absorbs overscroll at either end.
        _scrollPos = std::clamp((offset + inset) / (total - visible), 0.0, 1.0);
    } else {
        _scrollPos = 0;
    }
}

// Rebuilds the layout and puts the list back at the saved fraction. The order matters: the new row
// count and height come first, then the reload and content size, and last the offset, which is
// limited by what the table can scroll.
void ESThumbnailTableViewController::updateUiForOrientation(int orientation) {
    _dontUpdateScrollPos = true;
    handleInterfaceOrientation(orientation);
    tableView_->reloadData();
    const double inset = topInset(orientation);
    const double total = contentHeightForOrientation(orientation) + inset + kBottomInset;
    const double visible = heightForOrientation(orientation);
    // Inset and bottom margin come off again because the table's frame already leaves them out;
    // what remains is the height of the rows.
    tableView_->setContentSize({tableView_->bounds().width(), total - inset - kBottomInset});
    const double offset = std::max(total - visible, 0.0) * _scrollPos;
    tableView_->setContentOffset(
        {0, std::clamp(offset, 0.0, tableView_->maximumContentOffset().y)});
    // Layout is forced while the flag is still set, so that scroll callbacks it causes do not
    // replace _scrollPos with a rounded or half-finished value.
    tableView_->layoutIfNeeded();
    _dontUpdateScrollPos = false;
}

void ESThumbnailTableViewController::scrollToLastItem() {
    // A fraction of 1 means the end whatever the number of rows, so no row has to be looked up.
    _scrollPos = 1;
    updateUiForOrientation(Application::shared().statusBarOrientation());
    _shallScrollToLastItem = false;
}

// ----- rows

CellPtr ESThumbnailTableViewController::cellForRow(CellContainerView& table, int row) {
    const int orientation = Application::shared().statusBarOrientation();
    auto cell = std::dynamic_pointer_cast<ESThumbnailViewCell>(
        table.dequeueReusableCell(ESThumbnailViewCell::kReuseIdentifier));
    if (!cell)
        cell = ESThumbnailViewCell::cellFromNib(table.bounds().width(),
                                                ThumbnailMetrics::shared().cellHeight(orientation));
    cell->setNumVisibleImages(_itemsPerRow, orientation);
    // A reused cell may still carry marks, and places without a picture get no new selection state
    // below.
    if (selectedImages_.empty())
        cell->clearSelectionFlag();
    cell->setHidden(_hideItems);
    const ThumbnailMetrics& m = ThumbnailMetrics::shared();
    const bool landscape = isLandscape(orientation);
    const double w = std::floor(m.imageWidth(orientation));
    const double h = m.imageHeight(orientation);
    const int count = getNumThumbnails();
    for (int column = 0; column < _itemsPerRow; ++column) {
        // Row 2 at 3 per row, column 1, is index 2 * 3 + 1 = 7. In the last row the index can pass
        // the end of the store, and such places are left blank.
        const int index = row * _itemsPerRow + column;
        if (index >= count) {
            cell->setImage(nullptr, column, index, false, false, this);
            continue;
        }
        const std::string key = thumbnailCacheKey(index, landscape, store_);
        const bool selected = selectedImages_.count(index) > 0;
        // A cached picture is used only if its width or its height still matches the current
        // metrics; otherwise it is made again. Widths are compared as whole points, since the
        // metrics can give fractions.
        if (auto cached = _imageCache.objectForKey(key);
            cached && *cached &&
            (std::floor((*cached)->size().width) == w ||
             std::floor((*cached)->size().height) == h)) {
            cell->setImage(*cached, column, index, selected, false, this);
            continue;
        }
        cell->setImage(nullptr, column, index, selected, false, this);
        // Marks which row the cell now waits for; loadPicture() compares it to drop results for a
        // cell that has moved on.
        cell->loadingRow = row;
        loadPicture(cell, row, column, index, key, selected, orientation);
    }
    return cell;
}

void ESThumbnailTableViewController::loadPicture(const std::shared_ptr<ESThumbnailViewCell>& cell,
                                                 int row, int column, int index,
                                                 const std::string& key, bool selected,
                                                 int orientation) {
    // Both are weak so that a queued load does not keep the screen or the cell alive.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<ESThumbnailViewCell> weakCell = cell;
    queue_.async([this, alive, weakCell, row, column, index, key, selected, orientation] {
        auto cellNow = weakCell.lock();
        // Checked before the costly work, so rows scrolled past quickly are skipped instead of
        // loaded.
        if (alive.expired() || !cellNow || cellNow->loadingRow != row)
            return;
        const bool landscape = isLandscape(orientation);
        const auto thumbnail = loadThumbnail(index, landscape, store_);
        ImagePtr thumbImage = thumbnail ? Image::fromPicture(*thumbnail) : nullptr;
        // The frame canvas is kept between loads and made anew only when its shape does not fit
        // the orientation. If none can be made, the bare thumbnail is used.
        if (!_thumbnailBackground || !frameCanvasFits(*_thumbnailBackground, landscape))
            _thumbnailBackground = createMask(landscape);
        ImagePtr framed =
            _thumbnailBackground ? blendMask(*_thumbnailBackground, thumbImage.get()) : thumbImage;
        RunLoop::main().dispatchAsync(
            [this, alive, weakCell, row, column, index, key, selected, framed] {
                if (alive.expired())
                    return;
                // Checked a second time because the cell may have been given another row while the
                // picture was being made.
                if (auto c = weakCell.lock(); c && c->loadingRow == row)
                    c->setImage(framed, column, index, selected, true, this);
                // Stored even if the cell has moved on, so the finished work serves the next visit
                // to that row.
                if (framed)
                    _imageCache.setObject(key, framed);
            });
    });
}

// Hides the pictures at once, and -1 matches no row, so loads still under way for the old row
// leave the cell alone.
void ESThumbnailTableViewController::tableViewCellIsPreparingForReuse(ESThumbnailViewCell& cell) {
    for (int column = 0; column < ESThumbnailViewCell::kMaxPlaces; ++column)
        cell.setImage(nullptr, column, -1, false, false, nullptr);
    cell.loadingRow = -1;
}

// ----- touches

void ESThumbnailTableViewController::imageTouchesBegan(ESTouchableImageView& place) {
    // Outside selection mode a touch only shows the pressed look; the browser waits for the
    // release. In selection mode the mark flips on touch down, which is why the two handlers below
    // do nothing then.
    if (!_selectionMode) {
        place.setActivated(true);
        return;
    }
    const int index = place.itemIndex;
    const bool nowSelected = selectedImages_.count(index) == 0;
    if (nowSelected)
        selectedImages_.insert(index);
    else
        selectedImages_.erase(index);
    place.setActivated(false);
    place.setSelected(nowSelected);
    selectedImagesChanged();
}

void ESThumbnailTableViewController::imageTouchesCancelled(ESTouchableImageView& place) {
    if (!_selectionMode)
        place.setActivated(false);
}

void ESThumbnailTableViewController::imageTouchesEnded(ESTouchableImageView& place) {
    if (_selectionMode)
        return;
    std::weak_ptr<View> weakPlace = place.shared_from_this();
    std::weak_ptr<bool> alive = alive_;
    // Copied now, because the place may be showing another picture when the delay ends.
    const int index = place.itemIndex;
    RunLoop::main().performAfterDelay(kOpenDelay, [this, alive, weakPlace, index] {
        if (alive.expired())
            return;
        if (auto p = std::static_pointer_cast<ESTouchableImageView>(weakPlace.lock()))
            p->setActivated(false);
        openBrowser(index);
    });
}

void ESThumbnailTableViewController::openBrowser(int index) {
    auto browser = std::make_shared<ESPhotoBrowser>(&store_);
    browser->wantsFullScreenLayout = false;
    // The limit to 0 comes before the cast, as a negative index would become a huge unsigned
    // number.
    browser->setInitialPageIndex(static_cast<unsigned>(std::max(0, index)));
    if (auto* nav = navigationController())
        nav->pushViewController(browser, true);
}

// ----- bar, title, selection

bool ESThumbnailTableViewController::isDeleteEnabled() const {
    return _selectionMode && !selectedImages_.empty();
}

void ESThumbnailTableViewController::showTitle(const std::string& text, double size) {
    titleText_ = text;
    // The grid's own label in the bar: the bar's label keeps its look for the screens pushed
    // above the grid.
    auto label = View::create<Label>();
    label->setText(text);
    label->setFont(Font::boldSystemFont(size));
    label->setTextColor(Color::white());
    label->setShadowColor(Color::black());
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(TextAlignment::Center);
    label->setMinimumScaleFactor(0.8);
    navigationItem().title = text;
    navigationItem().titleView = std::move(label);
    if (auto* nav = navigationController())
        nav->refreshBars();
}

void ESThumbnailTableViewController::selectedImagesChanged() {
    const size_t n = selectedImages_.size();
    if (auto* nav = navigationController(); nav && !navigationItem().leftItems.empty()) {
        // The front left button is Delete only in selection mode; otherwise it is the camera
        // button, which must stay enabled. Hence the check of the mode.
        if (auto button =
                ESBarButton::buttonFromView(*navigationItem().leftItems.front().customView);
            button && _selectionMode)
            button->setEnabled(n > 0);
    }
    if (_selectionMode && n == 1)
        showTitle("1 Photo Selected", 16);
    else if (_selectionMode && n > 1)
        showTitle(std::to_string(n) + " Photos Selected", 16);
    else
        showTitle("Nembrix", fontSizeForOrientation(Application::shared().statusBarOrientation()));
}

void ESThumbnailTableViewController::updateNavigationBar() {
    const int orientation = Application::shared().statusBarOrientation();
    const BarMetrics metrics =
        orientation == 1 || orientation == 2 ? BarMetrics::Default : BarMetrics::LandscapePhone;
    NavigationItem& item = navigationItem();
    // The buttons are rebuilt rather than adjusted, as both the mode and the bar metrics may have
    // changed. Escape goes to Cancel in selection mode and to the camera button otherwise.
    item.leftItems.clear();
    item.rightItems.clear();
    if (_selectionMode) {
        if (auto del = ESBarButton::buttonWithText(
                "Delete", 70, this, [this](Control&) { onDelete(); }, 1, metrics))
            item.leftItems.push_back(BarButtonItem::withCustomView(del));
        if (auto cancel = ESBarButton::buttonWithText(
                "Cancel", 70, this, [this](Control&) { onCancel(); }, 0, metrics))
            item.rightItems.push_back(
                BarButtonItem::withCustomView(ESBarButton::withKey(cancel, {kKeyEscape})));
    } else {
        if (auto camera = ESBarButton::buttonWithIcon(
                Image::named("camera"), 60, this, [this](Control&) { onCamera(); }, 0, metrics))
            item.leftItems.push_back(
                BarButtonItem::withCustomView(ESBarButton::withKey(camera, {kKeyEscape})));
        if (auto select = ESBarButton::buttonWithText(
                "Select", 70, this, [this](Control&) { onAction(); }, 0, metrics))
            item.rightItems.push_back(BarButtonItem::withCustomView(select));
    }
    if (auto* nav = navigationController())
        nav->navigationBar()->setBarMetrics(metrics);
    // Comes last because it enables or disables the Delete button just built.
    selectedImagesChanged();
}

void ESThumbnailTableViewController::onAction() {
    _selectionMode = true;
    updateNavigationBar();
}

void ESThumbnailTableViewController::onCancel() {
    // Emptied before the reload in updateUiForOrientation(), so the rows are drawn without marks.
    selectedImages_.clear();
    _selectionMode = false;
    tableView_->setScrollsToTop(true);
    updateNavigationBar();
    updateUiForOrientation(Application::shared().statusBarOrientation());
}

void ESThumbnailTableViewController::onDelete() {
    // The pointer doubles as the sign that a sheet is open; both entries reset it, or Delete would
    // stay without effect afterwards.
    if (deleteSheet_ || selectedImages_.empty())
        return;
    deleteSheet_ = ESActionSheet::create();
    deleteSheet_->setTitle(selectedImages_.size() < 2 ? "Delete Photo" : "Delete Selected Photos");
    deleteSheet_->addEntryWithTitle("Delete", nullptr, true, [this](ESActionSheet& sheet) {
        sheet.close();
        deleteSheet_.reset();
        deleteSelected();
    });
    deleteSheet_->addEntryWithTitle("Cancel", nullptr, false, [this](ESActionSheet& sheet) {
        sheet.close();
        deleteSheet_.reset();
    });
    View& over = navigationController() ? *navigationController()->view() : *view();
    deleteSheet_->showInView(over);
}

void ESThumbnailTableViewController::deleteSelected() {
    // Another program changing the folder is not waited for on the main thread.
    DocumentsLock lock(store_.documentsDirectory(), std::chrono::milliseconds(0));
    if (!lock.held()) {
        std::make_shared<AlertView>("Photos not deleted",
                                    SaveProblem::libraryInUse(store_.documentsDirectory()).message,
                                    "Close")
            ->show();
        // Marks and mode are kept, so the user can try again without choosing the pictures anew.
        return;
    }
    // Highest first, so every index still to go keeps its meaning.
    for (auto it = selectedImages_.rbegin(); it != selectedImages_.rend(); ++it)
        store_.removeImageAt(*it);
    selectedImages_.clear();
    // Removals shift the indexes behind them: with 3 gone, the old 4 becomes 3. Pictures cached
    // through the old indexes are dropped before the reload.
    _imageCache.removeAllObjects();
    _selectionMode = false;
    tableView_->reloadData();
    updateNavigationBar();
    // The store is shorter now, so the content height and the offset are worked out again from the
    // same fraction.
    updateUiForOrientation(Application::shared().statusBarOrientation());
}

void ESThumbnailTableViewController::onCamera() {
    Application::shared().setStatusBarHidden(true, false);
    if (auto* nav = navigationController())
        nav->dismissViewController(true);
}

void ESThumbnailTableViewController::volumeButtonPressed() {
    onCamera();
}

}  // namespace nembrix
