/*
 * Fills the shared bar looks with named pictures, slot by slot for the two bar metrics, and then
 * applies the bar button looks. Backgrounds that must grow with their control go through
 * stretched; bar backgrounds and dividers are used as loaded.
 */
#include "widgets/ESTheme.h"

#include "platform/Appearance.h"
#include "widgets/ESBarButton.h"

namespace nembrix {

namespace {
ImagePtr stretched(const char* name, const EdgeInsets& caps) {
    // A picture that is not found gives null here, so the matching look is left without a picture
    // and resizableImage is not called on null.
    auto image = Image::named(name);
    return image ? image->resizableImage(caps) : nullptr;
}
}  // namespace

void applyTheme() {
    // A reference, so the assignments below change the shared looks themselves and not a copy.
    BarLooks& bars = Appearance::shared().barLooks();
    const EdgeInsets segmentCaps{0, 15, 0, 15}, itemCaps{0, 20, 0, 20};
    // One lookup serves both the navigation bar and the toolbar.
    bars.navigationBarBackground[0] = bars.toolbarBackground[0] = Image::named("topBar");
    bars.navigationBarBackground[1] = bars.toolbarBackground[1] = Image::named("topBarLand");
    bars.segmentedBackground[0] = stretched("segmented", segmentCaps);
    bars.segmentedSelectedBackground[0] = stretched("segmentedActive", segmentCaps);
    bars.segmentedDivider[0] = Image::named("segmentedDiv");
    bars.segmentedBackground[1] = stretched("segmentedLand", segmentCaps);
    bars.segmentedSelectedBackground[1] = stretched("segmentedLandActive", segmentCaps);
    bars.segmentedDivider[1] = Image::named("segmentedLandDiv");
    bars.barButtonItemBackground[0] = stretched("btnLandscapeHigher", itemCaps);
    bars.barButtonItemPressedBackground[0] = stretched("btnLandscapeTouchHigher", itemCaps);
    bars.barButtonItemBackground[1] = stretched("btnLandscapeLower", itemCaps);
    bars.barButtonItemPressedBackground[1] = stretched("btnLandscapeTouchLower", itemCaps);
    applyBarButtonTheme();
}

}  // namespace nembrix
