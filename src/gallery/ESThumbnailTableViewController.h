#pragma once

#include <memory>
#include <set>
#include <string>

#include "gallery/ESThumbnailViewCell.h"
#include "platform/Cache.h"
#include "platform/CellContainerView.h"
#include "platform/ViewController.h"

namespace nembrix {

class ESImageDatabase;
class ESActionSheet;
class WorkQueue;
class ThumbnailMetrics;

// The gallery's grid of stored sets, two per row upright and three turned, in store order. A tap
// opens the photo browser at the set; Select marks several sets to delete together; the camera
// button (or a volume button) closes the gallery. Framed pictures are made on the image set's work
// queue and kept in a cache of 36.
class ESThumbnailTableViewController : public ViewController, public ESThumbnailViewCellDelegate {
  public:
    // Defaults: the process-wide store and the image set's work queue.
    explicit ESThumbnailTableViewController(ESImageDatabase* store = nullptr,
                                            WorkQueue* queue = nullptr);
    ~ESThumbnailTableViewController() override;

    void onCamera();
    void onAction();
    void onDelete();
    void onCancel();
    void volumeButtonPressed();
    void imageTouchesBegan(ESTouchableImageView& place) override;
    void imageTouchesEnded(ESTouchableImageView& place) override;
    void imageTouchesCancelled(ESTouchableImageView& place) override;
    void selectedImagesChanged();
    void updateNavigationBar();
    void updateUiForOrientation(int orientation);
    void handleInterfaceOrientation(int orientation);
    void scrollToLastItem();
    int numRows();
    int getNumThumbnails();
    double contentHeightForOrientation(int orientation);
    double heightForOrientation(int orientation);
    static double fontSizeForOrientation(int orientation);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int orientation) override;
    void didReceiveMemoryWarning() override;
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }

    // For tests and snapshots.
    const std::shared_ptr<TableView>& tableView() const { return tableView_; }
    const std::set<int>& selectedImages() const { return selectedImages_; }
    bool selectionMode() const { return _selectionMode; }
    const std::string& titleText() const { return titleText_; }
    bool isDeleteEnabled() const;
    const std::shared_ptr<ESActionSheet>& deleteSheet() const { return deleteSheet_; }
    size_t cachedPictureCount() const { return _imageCache.count(); }
    double scrollPosition() const { return _scrollPos; }

  private:
    CellPtr cellForRow(CellContainerView& table, int row);
    void loadPicture(const std::shared_ptr<ESThumbnailViewCell>& cell, int row, int column,
                     int index, const std::string& key, bool selected, int orientation);
    void tableViewCellIsPreparingForReuse(ESThumbnailViewCell& cell);
    void showTitle(const std::string& text, double size);
    void deleteSelected();
    void openBrowser(int index);
    double topInset(int orientation);
    void scrolled();

    ESImageDatabase& store_;
    WorkQueue& queue_;
    Cache<std::string, ImagePtr> _imageCache{36};
    int _itemsPerRow = 2;
    double _scrollPos = 0;
    bool _dontUpdateScrollPos = false;
    bool _selectionMode = false;
    bool _shallScrollToLastItem = true;
    bool _hideItems = false;
    // The frame canvas; made and replaced on the work queue only.
    ImagePtr _thumbnailBackground;
    std::set<int> selectedImages_;
    std::shared_ptr<TableView> tableView_;
    ViewPtr topShadow_;
    std::shared_ptr<ESActionSheet> deleteSheet_;
    std::string titleText_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nembrix
