/*
 * Stacks two centred pictures and sets their opacities from one state, clamped to 0 to 1.
 */
#include "widgets/ESTwoStateView.h"

#include <algorithm>

namespace nembrix {

ESTwoStateView::ESTwoStateView(const Rect& frame) : View(frame) {
    for (auto* slot : {&first_, &second_}) {
        *slot = View::create<ImageView>(bounds());
        (*slot)->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        (*slot)->setContentMode(ContentMode::Center);
        (*slot)->setUserInteractionEnabled(false);
        addSubview(*slot);
    }
    // Matches state 0, so the first picture shows until activateState is called.
    second_->setAlpha(0);
}

void ESTwoStateView::activateState(float state, bool animated) {
    float s = std::clamp(state, 0.0f, 1.0f);
    // Captures the clamped state by value; 0.25 gives the first picture 0.75 opacity and the
    // second 0.25.
    auto apply = [this, s] {
        first_->setAlpha(1 - s);
        second_->setAlpha(s);
    };
    if (!animated)
        return apply();
    AnimationOptions options;
    options.allowUserInteraction = true;
    animate(0.3, apply, {}, options);
}

}  // namespace nembrix
