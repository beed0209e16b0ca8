/*
 * Runs the gallery screen: its bars and their hiding timer, the edit, share and delete actions,
 * and the work around each appearance. viewWillAppear builds the paging scroll view, reloads the
 * photo list and lays out the pages; viewDidDisappear unloads the photos and drops the pages and
 * the scroll view again. While _sharing is set these steps are skipped, so the browser comes back
 * from the share screen as it was. _currentPageIndex is the position that layout, title and
 * actions start from, and scrolling changes it only while the screen is active and neither laying
 * out nor rotating.
 */
#include "gallery/ESPhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SaveProblem.h"
#include "platform/Animation.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemActionSheet.h"
#include "platform/devices/ESVolumeButtonListener.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESBarButton.h"

namespace nembrix {

namespace {

constexpr double kHideControlsDelay = 5;
constexpr double kBarsFade = 0.35;
constexpr double kShadowHeight = 4;

// A function-local static is built on first use, so the application can install its maker at any
// point of start-up. The one maker serves all browsers.
ESPhotoBrowser::EditorMaker& editorMaker() {
    static ESPhotoBrowser::EditorMaker maker;
    return maker;
}

ESPhotoBrowser::ShareScreenMaker& shareScreenMaker() {
    static ESPhotoBrowser::ShareScreenMaker maker;
    return maker;
}

}  // namespace

// A negative count becomes 0 here; cast directly, -1 would turn into 4294967295 photos.
unsigned StorePhotoSource::numberOfPhotosInPhotoBrowser() {
    return static_cast<unsigned>(std::max(0, store_.numberOfPhotosInPhotoBrowser()));
}

ESPhotoPtr StorePhotoSource::photoAtIndex(unsigned index) {
    return ESPhoto::photoWithFilePath(store_.photoAtIndex(static_cast<int>(index)).path);
}

void ESPhotoBrowser::setEditorMaker(EditorMaker maker) {
    editorMaker() = std::move(maker);
}

void ESPhotoBrowser::setShareScreenMaker(ShareScreenMaker maker) {
    shareScreenMaker() = std::move(maker);
}

ESPhotoBrowser::ESPhotoBrowser(ESImageDatabase* store)
    : store_(store ? *store : ESImageDatabase::instance()),
      storeSource_(std::make_unique<StorePhotoSource>(store_)) {
    delegate = storeSource_.get();
    // The observer hears the end of any photo's load; handlePhotoLoadingDidEnd picks out the pages
    // that show that photo. The handler holds a plain this, so the destructor has to remove it.
    NotificationCenter::defaultCenter().addObserver(
        this, kESPhotoLoadingDidEndNotification, [this](const Notification& n) {
            handlePhotoLoadingDidEnd(static_cast<const ESPhoto*>(n.object));
        });
}

ESPhotoBrowser::~ESPhotoBrowser() {
    // The hiding timer is only invalidated: cancelling delayed calls here could run while the run
    // loop is releasing a finished timer that held this screen.
    *alive_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_controlVisibilityTimer)
        _controlVisibilityTimer->invalidate();
    // The sheet's button handlers also hold a plain this, so an open sheet must not outlive the
    // browser.
    if (deleteSheet_)
        deleteSheet_->close();
}

// ----- layout

void ESPhotoBrowser::layoutForOrientation(int orientation) {
    if (!pagingScrollView_ || _sharing)
        return;
    // Changing the frame, content size or offset can report a scroll. With this flag set
    // scrollViewDidScroll ignores it; otherwise it would work out a page from half-changed
    // geometry and overwrite _currentPageIndex.
    _performingLayout = true;
    toolbar_->setFrame(frameForToolbar(orientation));
    pagingScrollView_->setFrame(frameForPagingScrollView());
    pagingScrollView_->setContentSize(contentSizeForPagingScrollView());
    for (const auto& page : _visiblePages) {
        page->setFrame(frameForPageAtIndex(static_cast<unsigned>(page->tag() - kPageTagBase)));
        page->setMaxMinZoomScalesForCurrentBounds();
    }
    if (_currentPageIndex >= 0 && !_photos.empty()) {
        // The list may have shrunk since the index was set: index 4 with 3 photos left becomes 2.
        const unsigned current =
            std::min(static_cast<unsigned>(_currentPageIndex), unsigned(_photos.size() - 1));
        _currentPageIndex = static_cast<int>(current);
        pagingScrollView_->setContentOffset(contentOffsetForPageAtIndex(current));
        didStartViewingPageAtIndex(_currentPageIndex);
    }
    _performingLayout = false;
    // Tiling reads the scroll view's bounds, so it has to follow the new frame and offset set
    // above.
    tilePages();
    updateNavigation();
    if (auto* nav = navigationController()) {
        const double top = Application::shared().statusBarFrame().height();
        const double h = barHeightForOrientation(orientation);
        auto& bar = nav->navigationBar();
        bar->setFrame({bar->frame().x(), top, bar->frame().width(), h});
        topBarShadow_->setFrame({0, top + h, view()->bounds().width(), kShadowHeight});
    }
}

void ESPhotoBrowser::performLayout() {
    layoutForOrientation(Application::shared().statusBarOrientation());
}

void ESPhotoBrowser::updateNavigation() {
    const unsigned count = numberOfPhotos();
    if (count < 2 || _currentPageIndex < 0)
        navigationItem().title.clear();
    else
        navigationItem().title =
            std::to_string(_currentPageIndex + 1) + " of " + std::to_string(count);
    if (auto* nav = navigationController())
        nav->refreshBars();
    // A neighbour that finished loading before it became the current page did not start its own
    // neighbours then. Once the user has swiped to it, this call makes up for that.
    if (_currentPageIndex >= 0)
        if (auto photo = photoAtIndex(static_cast<unsigned>(_currentPageIndex));
            photo && photo->underlyingImage())
            loadAdjacentPhotosIfNecessary(*photo);
}

// Builds all buttons anew, because their metrics depend on the orientation; both item lists are
// cleared first so that a rotation does not add a second set.
void ESPhotoBrowser::updateBarButtons(int orientation) {
    const BarMetrics metrics =
        isLandscape(orientation) ? BarMetrics::LandscapePhone : BarMetrics::Default;
    NavigationItem& item = navigationItem();
    item.leftItems.clear();
    item.rightItems.clear();
    item.hidesBackButton = true;
    if (auto back = ESBarButton::buttonWithIcon(
            Image::named("backico"), 60, this, [this](Control&) { doneButtonPressed(); }, 0,
            metrics))
        item.leftItems.push_back(
            BarButtonItem::withCustomView(ESBarButton::withKey(back, {kKeyEscape})));
    if (auto edit = ESBarButton::buttonWithText(
            "Edit", 60, this, [this](Control&) { onEdit(); }, 2, metrics)) {
        if (auto button = ESBarButton::buttonFromView(*edit))
            button->setEnabled(numberOfPhotos() > 0);
        item.rightItems.push_back(BarButtonItem::withCustomView(edit));
    }
    std::vector<BarButtonItem> items;
    if (auto camera = ESBarButton::toolbarButtonWithIcon(
            Image::named("camera"), 54, this, [this](Control&) { cameraButtonPressed(); }, 0,
            metrics))
        items.push_back(BarButtonItem::withCustomView(camera));
    items.push_back(BarButtonItem::flexibleSpace());
    if (auto share = ESBarButton::toolbarButtonWithText(
            "Share", 70, this, [this](Control&) { actionButtonPressed(); }, 0, metrics))
        items.push_back(BarButtonItem::withCustomView(share));
    items.push_back(BarButtonItem::flexibleSpace());
    if (auto trash = ESBarButton::toolbarButtonWithIcon(
            Image::named("iconTrash"), 54, this, [this](Control&) { deleteButtonPressed(); }, 0,
            metrics))
        items.push_back(BarButtonItem::withCustomView(trash));
    toolbar_->setBarMetrics(metrics);
    toolbar_->setItems(std::move(items));
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setBarMetrics(metrics);
        nav->refreshBars();
    }
}

// ----- bars

bool ESPhotoBrowser::areControlsHidden() const {
    return toolbar_ && toolbar_->alpha() == 0;
}

// Expects viewDidLoad to have run, since the shadow and the toolbar are used without a check. The
// toolbar has to change along with the rest, as areControlsHidden reads it.
void ESPhotoBrowser::setBarsAlpha(double alpha) {
    if (auto* nav = navigationController())
        nav->navigationBar()->setAlpha(alpha);
    topBarShadow_->setAlpha(alpha);
    toolbar_->setAlpha(alpha);
}

// Any pending countdown ends first, so an older timer cannot undo the state chosen here. With
// permanent set no new countdown starts, and the bars keep that state until another call changes
// it.
void ESPhotoBrowser::setControlsHidden(bool hidden, bool animated, bool permanent) {
    cancelControlHiding();
    if (!toolbar_)
        return;
    if (!wantsFullScreenLayout)
        Application::shared().setStatusBarHidden(false, true);
    const double alpha = hidden ? 0 : 1;
    // The bars take taps while they fade: a tap on a button that still shows presses it.
    AnimationOptions options;
    options.allowUserInteraction = true;
    if (animated)
        animate(
            kBarsFade, [this, alpha] { setBarsAlpha(alpha); }, {}, options);
    else
        setBarsAlpha(alpha);
    if (!permanent)
        hideControlsAfterDelay();
}

void ESPhotoBrowser::cancelControlHiding() {
    if (_controlVisibilityTimer) {
        _controlVisibilityTimer->invalidate();
        _controlVisibilityTimer.reset();
    }
}

void ESPhotoBrowser::hideControlsAfterDelay() {
    if (areControlsHidden())
        return;
    // Each call starts the full delay again: a call 3 seconds into the countdown hides the bars 8
    // seconds after the first one, not 5.
    cancelControlHiding();
    // The weak pointer expires together with the browser's alive_ member, so a timer that still
    // fires afterwards does not touch the destroyed screen.
    std::weak_ptr<bool> alive = alive_;
    _controlVisibilityTimer = RunLoop::main().performAfterDelay(kHideControlsDelay, [this, alive] {
        if (!alive.expired())
            setControlsHidden(true, true, false);
    });
}

void ESPhotoBrowser::toggleControls() {
    setControlsHidden(!areControlsHidden(), true, false);
}

// ----- actions

void ESPhotoBrowser::setInitialPageIndex(unsigned index) {
    const unsigned count = numberOfPhotos();
    // Index 9 of 4 photos becomes 3. With no photos the index stays as given, because count - 1
    // would wrap around; layoutForOrientation limits it again later.
    if (count > 0 && index >= count)
        index = count - 1;
    _initialPageIndex = index;
    _currentPageIndex = static_cast<int>(index);
    if (isViewLoaded() && pagingScrollView_) {
        jumpToPageAtIndex(index);
        // Until viewDidAppear, scrollViewDidScroll ignores the new offset, so the pages for it are
        // made directly.
        if (!_viewIsActive)
            tilePages();
    }
}

// Moves only the offset. The callers here set _currentPageIndex beforehand, which updateNavigation
// needs for the title. The hiding countdown restarts even when the index is out of range.
void ESPhotoBrowser::jumpToPageAtIndex(unsigned index) {
    if (index < numberOfPhotos() && pagingScrollView_) {
        const Point offset = contentOffsetForPageAtIndex(index);
        pagingScrollView_->setContentOffset(offset);
        ESLogDebug("jumpToPageAtIndex: offset = %f", offset.x);
        updateNavigation();
    }
    hideControlsAfterDelay();
}

// Second half of an Edit press that onEdit put off until the page had zoomed out. The flag is
// cleared first, so one press opens one editor and later zooms open none.
void ESPhotoBrowser::didEndZooming() {
    if (_shallRunEditor) {
        _shallRunEditor = false;
        startEditor();
    }
}

void ESPhotoBrowser::doneButtonPressed() {
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// Inside a navigation controller the whole stack is dismissed, not just this screen. Without one
// the browser dismisses itself, and if nothing presented it, only the status bar changes.
void ESPhotoBrowser::closeGallery() {
    Application::shared().setStatusBarHidden(true, false);
    if (auto* nav = navigationController())
        nav->dismissViewController(true);
    else if (presentingViewController())
        dismissViewController(true);
}

void ESPhotoBrowser::cameraButtonPressed() {
    closeGallery();
}

void ESPhotoBrowser::volumeButtonPressed() {
    cameraButtonPressed();
}

void ESPhotoBrowser::onEdit() {
    if (numberOfPhotos() == 0 || _currentPageIndex < 0)
        return;
    auto page = pageDisplayedAtIndex(static_cast<unsigned>(_currentPageIndex));
    // The editor opens only from an unzoomed page. A zoomed one is first animated back to its
    // minimum scale, and didEndZooming then calls startEditor.
    if (page && page->zoomScale() != page->minimumZoomScale()) {
        _shallRunEditor = true;
        page->setZoomScale(page->minimumZoomScale(), true);
        return;
    }
    startEditor();
}

void ESPhotoBrowser::startEditor() {
    if (numberOfPhotos() == 0 || !editorMaker())
        return;
    auto editor = editorMaker()(_currentPageIndex, shared_from_this());
    if (auto* nav = navigationController(); nav && editor)
        nav->pushViewController(editor, false);
}

void ESPhotoBrowser::actionButtonPressed() {
    if (numberOfPhotos() == 0 || _currentPageIndex < 0 || !shareScreenMaker())
        return;
    auto photo = photoAtIndex(static_cast<unsigned>(_currentPageIndex));
    ImagePtr image = photo ? photo->underlyingImage() : nullptr;
    // The picture may still be loading or may have failed to load; the press then does nothing.
    if (!image)
        return;
    setControlsHidden(false, false, true);
    // The page's picture is already upright.
    shareScreen_ = shareScreenMaker()(image->toPicture(), this);
    if (!shareScreen_)
        return;
    // Set before presenting, so that the disappearance this causes leaves photos, pages and scroll
    // view in place. viewDidAppear clears it.
    _sharing = true;
    // The two pointer types differ, so one side is cast to the common base for the conditional
    // expression to compile.
    ViewController* presenter =
        navigationController() ? static_cast<ViewController*>(navigationController()) : this;
    presenter->presentViewController(shareScreen_, true);
}

void ESPhotoBrowser::sharingStarted() {
    ESLog("Sharing started");
    setControlsHidden(false, false, true);
}

void ESPhotoBrowser::sharingFinished() {
    ESLog("Sharing finished");
    hideControlsAfterDelay();
}

void ESPhotoBrowser::deleteButtonPressed() {
    // A sheet still held means the question is already open, so a second press does not stack
    // another. Both entries therefore reset deleteSheet_.
    if (numberOfPhotos() == 0 || deleteSheet_)
        return;
    // Keeps the bars from fading while the question is open.
    cancelControlHiding();
    deleteSheet_ = ESActionSheet::create();
    deleteSheet_->addEntryWithTitle("Delete", nullptr, true, [this](ESActionSheet& sheet) {
        sheet.close();
        deleteSheet_.reset();
        const int index = _currentPageIndex;
        // Another program changing the folder is not waited for on the main thread.
        DocumentsLock lock(store_.documentsDirectory(), std::chrono::milliseconds(0));
        if (!lock.held()) {
            std::make_shared<AlertView>(
                "Photo not deleted", SaveProblem::libraryInUse(store_.documentsDirectory()).message,
                "Close")
                ->show();
            // Nothing was removed, so the page stays as it is and only the countdown stopped for
            // the sheet starts again.
            return hideControlsAfterDelay();
        }
        // The lock lives until the end of this handler, so it covers both the removal and the
        // reload after it.
        store_.removeImageAt(index);
        _photoCount = kCountUnknown;
        reloadData();
        const unsigned count = numberOfPhotos();
        // reloadData has already closed the gallery when the last set went.
        if (count == 0)
            return;
        // Removing index 1 of 5 keeps index 1, which is now the next set; removing index 4 leaves
        // 4 sets and moves to 3.
        _currentPageIndex = std::min(index, static_cast<int>(count) - 1);
        // Pages are matched by index only, so a page kept here would go on showing the deleted
        // photo under the index of its successor.
        dropAllPages();
        performLayout();
        jumpToPageAtIndex(static_cast<unsigned>(_currentPageIndex));
    });
    deleteSheet_->addEntryWithTitle("Cancel", nullptr, false, [this](ESActionSheet& sheet) {
        sheet.close();
        deleteSheet_.reset();
        hideControlsAfterDelay();
    });
    View& over = navigationController() ? *navigationController()->view() : *view();
    deleteSheet_->showInView(over);
}

// ----- screen life

void ESPhotoBrowser::viewDidLoad() {
    view()->setBackgroundPattern(Image::named("backgroundSmall"));
    toolbar_ = View::create<Toolbar>(frameForToolbar(1));
    topBarShadow_ = View::create<View>(Rect{0, 64, view()->bounds().width(), kShadowHeight});
    topBarShadow_->setBackgroundPattern(Image::named("topBarShadow"));
}

void ESPhotoBrowser::viewWillAppear(bool animated) {
    // Coming back from the share screen, the scroll view and its pages are still in place and must
    // not be built twice.
    if (_sharing)
        return;
    pagingScrollView_ = View::create<ScrollView>(frameForPagingScrollView());
    pagingScrollView_->setPagingEnabled(true);
    pagingScrollView_->setShowsScrollIndicators(false);
    pagingScrollView_->setBackgroundPattern(Image::named("backgroundSmall"));
    pagingScrollView_->delegate.didScroll = [this](ScrollView&) { scrollViewDidScroll(); };
    pagingScrollView_->delegate.willBeginDragging = [this](ScrollView&) {
        setControlsHidden(true, true, false);
    };
    pagingScrollView_->delegate.didEndDecelerating = [this](ScrollView&) { updateNavigation(); };
    // Inserted at the bottom, so the toolbar and the shadow stay above the pages.
    view()->insertSubviewAt(pagingScrollView_, 0);
    view()->addSubview(toolbar_);
    view()->addSubview(topBarShadow_);
    if (!wantsFullScreenLayout)
        Application::shared().setStatusBarStyle(StatusBarStyle::BlackTranslucent, animated);
    _visiblePages.clear();
    _recycledPages.clear();
    if (auto* nav = navigationController())
        nav->setToolbarHidden(true);
    const int orientation = Application::shared().statusBarOrientation();
    updateBarButtons(orientation);
    reloadData();
    // reloadData has already asked for the gallery to close, and the layout below needs at least
    // one photo.
    if (_photos.empty())
        return;
    // The initial index counts only while no page has been chosen. After a return from the editor
    // _currentPageIndex still holds the last page, so the browser reopens there.
    if (_currentPageIndex < 0)
        _currentPageIndex =
            static_cast<int>(std::min<unsigned>(_initialPageIndex, _photos.size() - 1));
    dropAllPages();
    layoutForOrientation(orientation);
    setControlsHidden(false, false, false);
    ESVolumeButtonListener::instance().setOnChangeBlock([this] { volumeButtonPressed(); });
}

void ESPhotoBrowser::viewDidAppear(bool) {
    // From here on scrolling may change the current page.
    _viewIsActive = true;
    // The bottom bar is the browser's own; the navigation's stays hidden whatever the screen
    // that left did to it.
    if (auto* nav = navigationController())
        nav->setToolbarHidden(true);
    // Cleared only now, because viewWillAppear, which runs earlier, still has to see it.
    _sharing = false;
    shareScreen_.reset();
    if (numberOfPhotos() == 0)
        closeGallery();
}

void ESPhotoBrowser::viewWillDisappear(bool) {
    if (_sharing)
        return;
    auto* nav = navigationController();
    // When another screen is pushed on top, such as the editor, the stack still lists the browser;
    // when it is popped, the stack no longer does. Only in the second case does scrolling stop
    // counting already here; otherwise viewDidDisappear ends it.
    const bool leaving =
        !nav || std::find_if(nav->viewControllers().begin(), nav->viewControllers().end(),
                             [this](const ViewControllerPtr& c) { return c.get() == this; }) ==
                    nav->viewControllers().end();
    if (leaving)
        _viewIsActive = false;
    if (nav)
        nav->navigationBar()->removeAllAnimations();
    toolbar_->removeAllAnimations();
    RunLoop::main().cancelDelayedCalls(this);
    ESVolumeButtonListener::instance().setOnChangeBlock({});
    cancelControlHiding();
    // The navigation bar is shared with the next screen, so it must not stay faded out. Animations
    // and the timer are stopped first, or they could hide it again.
    setBarsAlpha(1);
}

void ESPhotoBrowser::viewDidDisappear(bool) {
    if (_sharing)
        return;
    _viewIsActive = false;
    // Unload before clearing the list: a background load holds its own reference to its photo, and
    // only the unload makes it drop its result and stay silent.
    unloadAllPhotos();
    dropAllPages();
    _photos.clear();
    if (pagingScrollView_) {
        // The scroll callbacks hold a plain this, so they are cut before the view is let go.
        pagingScrollView_->delegate = {};
        pagingScrollView_->removeFromSuperview();
        pagingScrollView_.reset();
    }
}

void ESPhotoBrowser::willRotateToInterfaceOrientation(int, double) {
    // Saves the page before the bounds change. An index of -1, meaning no page yet, is saved as 0.
    _pageIndexBeforeRotation = static_cast<unsigned>(std::max(0, _currentPageIndex));
    _rotating = true;
}

void ESPhotoBrowser::willAnimateRotationToInterfaceOrientation(int orientation, double) {
    // Restored before the layout, which computes the new offset from it, so the same photo stays
    // in view at the new width.
    _currentPageIndex = static_cast<int>(_pageIndexBeforeRotation);
    hideControlsAfterDelay();
    updateBarButtons(orientation);
    layoutForOrientation(orientation);
}

void ESPhotoBrowser::didReceiveMemoryWarning() {
    unloadAllPhotos();
    // The pages go as well, since they may still hold the pictures just unloaded; tilePages builds
    // new ones when it next runs.
    dropAllPages();
}

void ESPhotoBrowser::didRotateFromInterfaceOrientation(int) {
    _rotating = false;
}

}  // namespace nembrix
