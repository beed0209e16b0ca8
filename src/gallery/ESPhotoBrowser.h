#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "gallery/ESPhoto.h"
#include "gallery/ESZoomingScrollView.h"
#include "imageio/Picture.h"
#include "platform/Bars.h"
#include "platform/RunLoop.h"
#include "platform/ViewController.h"
#include "widgets/ESShareViewDelegate.h"

namespace nembrix {

class ESImageDatabase;
class ESActionSheet;

// Where the browser's pictures come from: the store of saved sets.
class ESPhotoBrowserDelegate {
  public:
    virtual ~ESPhotoBrowserDelegate() = default;
    virtual unsigned numberOfPhotosInPhotoBrowser() = 0;
    virtual ESPhotoPtr photoAtIndex(unsigned index) = 0;
};

// The store as the browser's data source: each set's final picture, else its first capture,
// else a photo without a path.
class StorePhotoSource : public ESPhotoBrowserDelegate {
  public:
    explicit StorePhotoSource(ESImageDatabase& store) : store_(store) {}
    unsigned numberOfPhotosInPhotoBrowser() override;
    ESPhotoPtr photoAtIndex(unsigned index) override;

  private:
    ESImageDatabase& store_;
};

// The full-screen browser of the stored sets: one zoomable page per set, swiped left and right,
// with a title "2 of 3", bars that hide five seconds after the last touch, and buttons back to the
// grid, to the editor, to the share screen, to delete the set and to close the gallery. At most
// four pictures (current - 2 to current + 1) stay decoded and at most two pages wait for reuse.
class ESPhotoBrowser : public ViewController,
                       public ESZoomingScrollViewOwner,
                       public ESShareViewDelegate {
  public:
    // Makes the editor for a stored set (the application installs one; without one Edit does
    // nothing).
    using EditorMaker =
        std::function<ViewControllerPtr(int currentImage, ViewControllerPtr browser)>;
    static void setEditorMaker(EditorMaker maker);
    // Makes the share screen for a picture, telling `delegate` how sharing goes (the application
    // installs one; without one Share does nothing).
    using ShareScreenMaker =
        std::function<ViewControllerPtr(Picture picture, ESShareViewDelegate* delegate)>;
    static void setShareScreenMaker(ShareScreenMaker maker);

    // `store` defaults to the process-wide store, which is also the data source.
    explicit ESPhotoBrowser(ESImageDatabase* store = nullptr);
    ~ESPhotoBrowser() override;

    ESPhotoBrowserDelegate* delegate = nullptr;
    bool wantsFullScreenLayout = true;

    void setInitialPageIndex(unsigned index);
    void reloadData();
    void jumpToPageAtIndex(unsigned index);
    void setControlsHidden(bool hidden, bool animated, bool permanent);
    void hideControlsAfterDelay() override;
    void cancelControlHiding() override;
    void toggleControls() override;
    void didEndZooming() override;
    ImagePtr imageForPhoto(ESPhoto& photo, bool synchronously) override;
    bool areControlsHidden() const;

    void doneButtonPressed();
    void cameraButtonPressed();
    void deleteButtonPressed();
    void actionButtonPressed();
    void onEdit();
    void volumeButtonPressed();
    void sharingStarted() override;
    void sharingFinished() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int orientation) override;
    void didReceiveMemoryWarning() override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }

    // For the screens around it and tests.
    int currentPageIndex() const { return _currentPageIndex; }
    unsigned numberOfPhotos();
    const std::shared_ptr<ScrollView>& pagingScrollView() const { return pagingScrollView_; }
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    const ViewPtr& topBarShadow() const { return topBarShadow_; }
    std::shared_ptr<ESZoomingScrollView> pageDisplayedAtIndex(unsigned index) const;
    size_t visiblePageCount() const { return _visiblePages.size(); }
    size_t recycledPageCount() const { return _recycledPages.size(); }
    // Indexes whose picture is decoded now.
    std::vector<unsigned> loadedPhotoIndexes() const;
    const std::shared_ptr<ESActionSheet>& deleteSheet() const { return deleteSheet_; }
    const ViewControllerPtr& shareScreen() const { return shareScreen_; }
    bool isSharing() const { return _sharing; }

  private:
    static constexpr unsigned kCountUnknown = std::numeric_limits<int32_t>::max();
    // Pages carry their index plus this as their view tag.
    static constexpr int kPageTagBase = 1000;

    ESPhotoPtr photoAtIndex(unsigned index);
    void tilePages();
    bool isDisplayingPageForIndex(unsigned index) const;
    std::shared_ptr<ESZoomingScrollView> dequeueRecycledPage();
    void configurePage(ESZoomingScrollView& page, unsigned index);
    void didStartViewingPageAtIndex(int index);
    void loadAdjacentPhotosIfNecessary(const ESPhoto& photo);
    void handlePhotoLoadingDidEnd(const ESPhoto* photo);
    void scrollViewDidScroll();
    void performLayout();
    void layoutForOrientation(int orientation);
    void updateNavigation();
    void updateBarButtons(int orientation);
    void unloadAllPhotos();
    void dropAllPages();
    void startEditor();
    void closeGallery();
    Rect frameForPagingScrollView();
    Rect frameForPageAtIndex(unsigned index) const;
    Size contentSizeForPagingScrollView() const;
    Point contentOffsetForPageAtIndex(unsigned index) const;
    Rect frameForToolbar(int orientation);
    void setBarsAlpha(double alpha);

    ESImageDatabase& store_;
    std::unique_ptr<StorePhotoSource> storeSource_;
    unsigned _photoCount = kCountUnknown;
    std::vector<ESPhotoPtr> _photos;
    std::set<std::shared_ptr<ESZoomingScrollView>> _visiblePages;
    std::vector<std::shared_ptr<ESZoomingScrollView>> _recycledPages;
    int _currentPageIndex = -1;
    unsigned _initialPageIndex = 0;
    unsigned _pageIndexBeforeRotation = 0;
    std::shared_ptr<Timer> _controlVisibilityTimer;
    bool _performingLayout = false, _rotating = false, _viewIsActive = false;
    bool _shallRunEditor = false, _sharing = false;
    std::shared_ptr<ScrollView> pagingScrollView_;
    std::shared_ptr<Toolbar> toolbar_;
    ViewPtr topBarShadow_;
    std::shared_ptr<ESActionSheet> deleteSheet_;
    ViewControllerPtr shareScreen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nembrix
