#pragma once

#include <string>

#include "platform/Button.h"
#include "platform/CellContainerView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace nembrix {

inline constexpr const char* kShareViewCellPrepareForReuseNotification =
    "ESShareViewCell_PrepareForReuse";

class ESShareViewCellDelegate {
  public:
    virtual ~ESShareViewCellDelegate() = default;
    virtual void onButtonDown(int itemId, const std::string& sharerName) = 0;
};

// One target of the share screen: icon, label and a button that hands the row's target to the
// delegate. Before it is reused it posts "ESShareViewCell_PrepareForReuse" with itself.
class ESShareViewCell : public ReusableCell {
  public:
    static constexpr const char* kReuseIdentifier = "ESShareViewCell";
    explicit ESShareViewCell(const Rect& frame);
    // Made the way the interface description lays the row out.
    static std::shared_ptr<ESShareViewCell> cellFromNib(double width, double height);

    int itemId = -1;
    std::string sharerName;
    ESShareViewCellDelegate* delegate = nullptr;

    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Button>& button() const { return button_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

  private:
    std::shared_ptr<Label> label_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Button> button_;
};

}  // namespace nembrix
