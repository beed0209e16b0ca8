#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CellContainerView.h"
#include "platform/ImageView.h"

namespace nembrix {

inline constexpr const char* kThumbnailViewCellPrepareForReuseNotification =
    "ESThumbnailViewCell_PrepareForReuse";

// One picture place of the grid: shows its framed picture; pressed (activated) or marked
// (selected), the picture is dimmed with a white glow, and a marked one carries the check mark.
class ESTouchableImageView : public ImageView {
  public:
    using ImageView::ImageView;
    const ImagePtr& originalImage() const { return originalImage_; }
    void setOriginalImage(ImagePtr image);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool activated() const { return activated_; }
    void setActivated(bool activated);
    void clear();
    int itemIndex = -1;

  private:
    void updateLook();
    ImagePtr originalImage_;
    bool selected_ = false, activated_ = false;
};

class ESThumbnailViewCellDelegate {
  public:
    virtual ~ESThumbnailViewCellDelegate() = default;
    virtual void imageTouchesBegan(ESTouchableImageView& place) = 0;
    virtual void imageTouchesEnded(ESTouchableImageView& place) = 0;
    virtual void imageTouchesCancelled(ESTouchableImageView& place) = 0;
};

// A row of the grid with up to seven picture places. Only one-finger touches count: the place
// under the finger hears began, and at the end ended when the finger is still on it, cancelled
// otherwise. Before it is reused it posts "ESThumbnailViewCell_PrepareForReuse" with itself.
class ESThumbnailViewCell : public ReusableCell {
  public:
    static constexpr const char* kReuseIdentifier = "ESThumbnailViewCell";
    static constexpr int kMaxPlaces = 7;
    explicit ESThumbnailViewCell(const Rect& frame);
    static std::shared_ptr<ESThumbnailViewCell> cellFromNib(double width, double height);

    int numVisibleItems = 0;
    ESThumbnailViewCellDelegate* delegate = nullptr;
    // The row the cell loads pictures for, -1 after reuse. Read by load jobs on the work queue.
    std::atomic<int> loadingRow{-1};

    // Lays out `count` places for the orientation (picture size w by h, window width V).
    void setNumVisibleImages(int count, int orientation);
    void setImage(ImagePtr image, int column, int tag, bool selected, bool animated,
                  ESThumbnailViewCellDelegate* delegate);
    void clearSelectionFlag();
    ESTouchableImageView* imageViewAtPos(int position) const;
    // The first place in use under the point (cell coordinates).
    ESTouchableImageView* viewForTouch(Point p) const;

    void prepareForReuse() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

  private:
    // Every place the gesture touched is told the gesture was cancelled, and forgotten.
    void cancelRememberedPlaces();

    std::array<std::shared_ptr<ESTouchableImageView>, kMaxPlaces> places_;
    std::vector<ESTouchableImageView*> _selectedImages;
};

}  // namespace nembrix
