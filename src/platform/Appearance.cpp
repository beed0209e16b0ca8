/*
 * Hands a button the look registered for its class name; a button without one is left untouched,
 * and title insets the look does not set stay as the button has them.
 */
#include "platform/Appearance.h"

namespace nembrix {

Appearance& Appearance::shared() {
    static Appearance appearance;
    return appearance;
}

void Appearance::applyTo(Button& button) const {
    auto it = looks_.find(button.className());
    if (it == looks_.end())
        return;
    const ButtonLook& look = it->second;
    for (auto& [state, image] : look.backgroundImages)
        button.setBackgroundImage(image, state);
    for (auto& [state, color] : look.titleColors)
        button.setTitleColor(color, state);
    if (look.titleEdgeInsets)
        button.setTitleEdgeInsets(*look.titleEdgeInsets);
}

}  // namespace nembrix
