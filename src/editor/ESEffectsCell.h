#pragma once

#include <memory>

#include "platform/CellContainerView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace nembrix {

// One preview of the effects strip: the picture, the effect's name on a dark band at the bottom,
// a red frame when it is the chosen effect.
class ESEffectsCell : public ReusableCell {
  public:
    static constexpr const char* kReuseIdentifier = "ESEffectsCell";
    ESEffectsCell();

    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& label() const { return label_; }
    const ViewPtr& labelOverlay() const { return labelOverlay_; }
    bool filterSelected() const { return filterSelected_; }
    void setFilterSelected(bool selected);

    void layoutSubviews() override;
    void prepareForReuse() override;
    // A finger on the cell dims its picture.
    void setHighlighted(bool on) override;

  private:
    std::shared_ptr<ImageView> imageView_;
    ViewPtr labelOverlay_;
    std::shared_ptr<Label> label_;
    bool filterSelected_ = false;
};

}  // namespace nembrix
