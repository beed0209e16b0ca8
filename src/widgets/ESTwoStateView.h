#pragma once

#include "platform/ImageView.h"

namespace nembrix {

// A lamp: two stacked pictures, the second cross-fading over the first.
class ESTwoStateView : public View {
  public:
    explicit ESTwoStateView(const Rect& frame = {});
    void setFirstImage(ImagePtr image) { first_->setImage(std::move(image)); }
    void setSecondImage(ImagePtr image) { second_->setImage(std::move(image)); }
    void activateState(float state, bool animated);
    const std::shared_ptr<ImageView>& firstImageView() const { return first_; }
    const std::shared_ptr<ImageView>& secondImageView() const { return second_; }

  private:
    std::shared_ptr<ImageView> first_, second_;
};

}  // namespace nembrix
