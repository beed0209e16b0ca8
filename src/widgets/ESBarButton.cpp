/*
 * Makes themed bar buttons, each wrapped in a container view, and installs the looks they are
 * drawn with. The shorter factories end up in the longest buttonWithIcon(), which picks a subclass
 * by colour and orientation. The theme is stored under the names those subclasses return from
 * className(), and the factory applies it while the button is being made, so applyBarButtonTheme()
 * belongs before the first button. Callers get the container back and reach the button itself
 * through buttonFromView().
 */
#include "widgets/ESBarButton.h"

#include "platform/ViewController.h"

#include "common/Log.h"
#include "platform/Appearance.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {

// Packs colour and orientation into one number, colour times two plus one for landscape: blue (2)
// in landscape gives 5. Numbers outside 0 to 7 give null.
std::shared_ptr<ESBarButton> makeButton(int buttonClass, bool landscape) {
    switch (buttonClass * 2 + (landscape ? 1 : 0)) {
        case 0:
            return View::create<ESBarButtonRegularDefault>();
        case 1:
            return View::create<ESBarButtonRegularLandscapeIPhone>();
        case 2:
            return View::create<ESBarButtonRedDefault>();
        case 3:
            return View::create<ESBarButtonRedLandscapeIPhone>();
        case 4:
            return View::create<ESBarButtonBlueDefault>();
        case 5:
            return View::create<ESBarButtonBlueLandscapeIPhone>();
        case 6:
            return View::create<ESBarButtonYellowDefault>();
        case 7:
            return View::create<ESBarButtonYellowLandscapeIPhone>();
        default:
            return nullptr;
    }
}

// Heights used by the factories that take none; the second applies to the landscape look.
constexpr double kHeight = 36, kLandscapeHeight = 28;

}  // namespace

// Width and height go to both button and container, while the vertical offset moves just the
// button inside the container. Null comes back for an unknown class, so a caller has to check
// before using the result.
ViewPtr ESBarButton::buttonWithIcon(ImagePtr icon, const std::string& text, double width,
                                    double height, double landscapeHeight, double verticalOffset,
                                    double landscapeVerticalOffset, const void* target,
                                    Action selector, int buttonClass, BarMetrics metrics) {
    if (buttonClass < 0 || buttonClass > 3) {
        ESLog("Error - invalid ESBarButton class");
        return nullptr;
    }
    // The landscape look needs both non-default metrics and a phone; on other devices the upright
    // height, offset and class stay in use.
    bool landscape =
        metrics != BarMetrics::Default && Screen::main().idiom == InterfaceIdiom::Phone;
    double h = landscape ? landscapeHeight : height;
    double y = landscape ? landscapeVerticalOffset : verticalOffset;
    auto button = makeButton(buttonClass, landscape);
    if (!button) {
        ESLog("Error - invalid ESBarButton class");
        return nullptr;
    }
    // Comes before the title colours are set, so that the black titles of the yellow class follow
    // the theme's disabled title colour instead of being replaced by it.
    Appearance::shared().applyTo(*button);
    button->setFrame({0, y, width, h});
    if (!text.empty()) {
        button->setTitle(text, ControlStateNormal);
        button->titleLabel()->setFont(Font::boldSystemFont(13));
        if (buttonClass == 3) {
            for (unsigned state :
                 {ControlStateNormal, ControlStateHighlighted, ControlStateSelected})
                button->setTitleColor(Color::black(), state);
            button->setTitleColor(Color::black().withAlpha(kDisabledBackgroundOpacity),
                                  ControlStateDisabled);
        }
    }
    if (icon)
        button->setImage(icon, ControlStateNormal);
    // An empty action leaves the button without a handler; calling an empty std::function would
    // throw. The handler passes on the sender alone, and target goes no further than addTarget().
    if (selector) {
        button->addTarget(target, ControlEventTouchUpInside,
                          [selector](Control& sender, unsigned) { selector(sender); });
    }
    auto container = View::create<View>(Rect{0, 0, width, h});
    container->addSubview(button);
    return container;
}

// The empty text makes the full version skip the title, its font and the yellow class's title
// colours.
ViewPtr ESBarButton::buttonWithIcon(ImagePtr icon, double width, double height,
                                    double landscapeHeight, double verticalOffset,
                                    double landscapeVerticalOffset, const void* target,
                                    Action selector, int buttonClass, BarMetrics metrics) {
    return buttonWithIcon(std::move(icon), "", width, height, landscapeHeight, verticalOffset,
                          landscapeVerticalOffset, target, std::move(selector), buttonClass,
                          metrics);
}

// The null icon makes the full version skip setImage().
ViewPtr ESBarButton::buttonWithText(const std::string& text, double width, double height,
                                    double landscapeHeight, double verticalOffset,
                                    double landscapeVerticalOffset, const void* target,
                                    Action selector, int buttonClass, BarMetrics metrics) {
    return buttonWithIcon(nullptr, text, width, height, landscapeHeight, verticalOffset,
                          landscapeVerticalOffset, target, std::move(selector), buttonClass,
                          metrics);
}

ViewPtr ESBarButton::buttonWithIcon(ImagePtr icon, double width, const void* target,
                                    Action selector, int buttonClass, BarMetrics metrics) {
    return buttonWithIcon(std::move(icon), "", width, kHeight, kLandscapeHeight, 0, 0, target,
                          std::move(selector), buttonClass, metrics);
}

ViewPtr ESBarButton::buttonWithText(const std::string& text, double width, const void* target,
                                    Action selector, int buttonClass, BarMetrics metrics) {
    return buttonWithIcon(nullptr, text, width, kHeight, kLandscapeHeight, 0, 0, target,
                          std::move(selector), buttonClass, metrics);
}

// Tool bar buttons are the same as navigation bar buttons, with the same heights and no offset.
ViewPtr ESBarButton::toolbarButtonWithIcon(ImagePtr icon, double width, const void* target,
                                           Action selector, int buttonClass, BarMetrics metrics) {
    return buttonWithIcon(std::move(icon), width, target, std::move(selector), buttonClass,
                          metrics);
}

ViewPtr ESBarButton::toolbarButtonWithText(const std::string& text, double width,
                                           const void* target, Action selector, int buttonClass,
                                           BarMetrics metrics) {
    return buttonWithText(text, width, target, std::move(selector), buttonClass, metrics);
}

// A disabled button is first drawn into a group and then painted once at 0.45, so overlapping
// parts fade as one picture. Fading each part on its own would let the lower ones show through.
// The push and the pop must stay paired, or later drawing would land in the group.
void ESBarButton::draw(cairo_t* cr, const Rect& rect) {
    if (isEnabled())
        return Button::draw(cr, rect);
    cairo_push_group(cr);
    Button::draw(cr, rect);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, kDisabledBackgroundOpacity);
}

// Looks at the first subview and no further, so the button has to stay in front position in the
// container's list. An empty container or another kind of view gives null.
std::shared_ptr<ESBarButton> ESBarButton::buttonFromView(const View& container) {
    if (container.subviews().empty())
        return nullptr;
    return std::dynamic_pointer_cast<ESBarButton>(container.subviews().front());
}

// The result is the argument's own reference, so a call can be wrapped around a factory call; with
// a temporary, copy the pointer within the same expression.
const ViewPtr& ESBarButton::withKey(const ViewPtr& container, KeyEquivalent key) {
    if (container)
        if (auto button = buttonFromView(*container))
            button->setKeyEquivalent(key);
    return container;
}

void applyBarButtonTheme() {
    struct Row {
        const char* className;
        const char* normal;
        const char* pressed;
        bool landscape;
    };
    // Each class name must equal the className() of its subclass letter for letter, or the look is
    // filed under a name no button carries.
    static const Row rows[] = {
        {"ESBarButtonRegularDefault", "barBtn", "barBtnTouch", false},
        {"ESBarButtonRedDefault", "barBtnRed", "barBtnRedTouch", false},
        {"ESBarButtonBlueDefault", "barBtnBlue", "barBtnBlueTouch", false},
        {"ESBarButtonYellowDefault", "barBtnYellow", "barBtnYellowTouch", false},
        {"ESBarButtonRegularLandscapeIPhone", "btnLandscape", "btnLandscapeTouch", true},
        {"ESBarButtonRedLandscapeIPhone", "btnRedLandscape", "btnRedLandscapeTouch", true},
        {"ESBarButtonBlueLandscapeIPhone", "btnBlueLandscape", "btnBlueLandscapeTouch", true},
        {"ESBarButtonYellowLandscapeIPhone", "btnYellowLandscape", "btnYellowLandscapeTouch", true},
    };
    const EdgeInsets caps{0, 20, 0, 20};
    for (const Row& row : rows) {
        ButtonLook& look = Appearance::shared().buttonLook(row.className);
        auto normal = Image::named(row.normal);
        auto pressed = Image::named(row.pressed);
        // An image that is not found is stored as null, which also replaces a background set
        // earlier.
        look.backgroundImages[ControlStateNormal] = normal ? normal->resizableImage(caps) : nullptr;
        look.backgroundImages[ControlStateHighlighted] =
            pressed ? pressed->resizableImage(caps) : nullptr;
        look.titleColors[ControlStateDisabled] = Color::white(0.6);
        // The top inset of -1 extends the title's area one point upward.
        if (row.landscape)
            look.titleEdgeInsets = EdgeInsets{-1, 0, 0, 0};
    }
}

// The standard button heights fit these bars: 36 leaves 8 points of 44 free, and 28 leaves 4 of
// 32.
double barHeightForOrientation(int interfaceOrientation) {
    return isLandscape(interfaceOrientation) ? 32 : 44;
}

}  // namespace nembrix
