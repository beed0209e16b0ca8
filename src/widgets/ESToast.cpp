/*
 * Shows a label that removes itself: it is measured, placed and faded in at once, and a delayed
 * task on the main run loop fades it out and takes it off its parent.
 */
#include "widgets/ESToast.h"

#include <algorithm>
#include <cmath>

#include "platform/Animation.h"
#include "platform/RunLoop.h"

namespace nembrix {

std::shared_ptr<Label> showToast(View& parent, const std::string& text, double seconds) {
    constexpr double kFade = 0.25;
    auto toast = View::create<Label>();
    toast->setText(text);
    toast->setFont(Font::boldSystemFont(16));
    toast->setTextColor(Color::white());
    toast->setTextAlignment(TextAlignment::Center);
    toast->setBackgroundColor(Color{0.1, 0.1, 0.12, 0.85});
    toast->layer().cornerRadius = 10;
    toast->setUserInteractionEnabled(false);
    const Rect b = parent.bounds();
    const Size fitted = toast->sizeThatFits({b.width() - 40, 200});
    // Adds 20 of padding at the sides and 10 above and below. In a 320 by 480 parent, a fitted
    // text of 99.2 by 19.1 gives 140 by 40, placed at 90, 124.
    const double w = std::ceil(fitted.width) + 40, h = std::ceil(fitted.height) + 20;
    toast->setFrame({std::round(b.midX() - w / 2), std::round(b.height() * 0.3 - h / 2), w, h});
    toast->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin |
                               FlexibleBottomMargin);
    toast->setAlpha(0);
    parent.addSubview(toast);
    animate(kFade, [&] { toast->setAlpha(1); });
    // The delayed task holds the label weakly, so a toast that has gone with its parent is not
    // kept alive and the task just returns.
    std::weak_ptr<Label> weak = toast;
    // The delay includes the fade-in, so the text stays fully visible for the requested seconds.
    RunLoop::main().performAfterDelay(kFade + seconds, [weak] {
        auto shown = weak.lock();
        if (!shown)
            return;
        animate(
            kFade, [&] { shown->setAlpha(0); },
            [weak](bool) {
                // Removes the label whether or not the fade ran to its end, as the flag is
                // ignored.
                if (auto gone = weak.lock())
                    gone->removeFromSuperview();
            });
    });
    return toast;
}

}  // namespace nembrix
