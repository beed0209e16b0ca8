/*
 * Builds the info overlay and the promotion panel that can open over it, and answers their
 * buttons. Calling view() loads the views on first use, and the methods that slide a panel rely on
 * that having happened, since sliding_ is made during loading. The promotion flag arrives later
 * through a callback and reveals its button. Hiding the info overlay with animation ends by
 * telling the delegate, while the promotion panel has its own slide and reports to no delegate.
 */
#include "capture/ESInfoViewController.h"

#include <algorithm>

#include "capture/ESAppGratisFeatureEnabler.h"
#include "capture/ESControlsOverlay.h"
#include "capture/OverlayFitting.h"
#include "common/Log.h"
#include "platform/Application.h"
#include "platform/Control.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {

// Labels take no touches, so a tap on the text reaches the overlay's own view and counts as a tap
// anywhere.
std::shared_ptr<Label> textLabel(const std::string& text, const Font& font, const Rect& frame) {
    auto label = View::create<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(Color::white());
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    label->setUserInteractionEnabled(false);
    label->setAutoresizingMask(FlexibleWidth);
    return label;
}

std::shared_ptr<Button> panelButton(const std::string& title, const Rect& frame, bool yellow) {
    auto button = View::create<Button>(frame);
    button->setTitle(title);
    button->setTitleColor(yellow ? Color::black() : Color::white());
    auto background = Image::named(yellow ? "bottomBarBtnYellow" : "bottomBarBtn");
    // The 20 points at the left and right ends keep their shape while the middle stretches to the
    // button's width. If the image is missing, the button simply has no background.
    if (background)
        button->setBackgroundImage(background->resizableImage({0, 20, 0, 20}));
    button->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    return button;
}

}  // namespace

void openPromotion(bool enabled, const std::function<void()>& showPanel) {
    if (!enabled)
        return;
    // An empty address and one the system cannot open are treated alike: both lead to the panel.
    const std::string app = promotionAppURL();
    if (!app.empty() && Application::shared().canOpenURL(app))
        Application::shared().openURL(app);
    else if (showPanel)
        showPanel();
}

// The enabler is not owned. One passed in must live at least until viewDidLoad has used it.
ESInfoViewController::ESInfoViewController(ESAppGratisFeatureEnabler* enabler)
    : enabler_(enabler ? enabler : &ESAppGratisFeatureEnabler::instance()) {}

ESInfoViewController::~ESInfoViewController() {
    *alive_ = false;
}

void ESInfoViewController::loadView() {
    // A touch anywhere on the overlay hides it.
    auto root = FittingOverlay<Control>::make();
    root->setBackgroundColor(Color{0.08, 0.09, 0.11, 0.96});
    const auto& content = root->content();
    content->addSubview(textLabel("Nembrix", Font::boldSystemFont(26), {20, 40, 280, 40}));
    // Room for two lines: "four times" does not fit one.
    tagline_ = textLabel("", Font::systemFont(15), {20, 78, 280, 40});
    content->addSubview(tagline_);
    steps_ = textLabel("", Font::systemFont(14), {24, 122, 272, 220});
    content->addSubview(steps_);
    // Must come after both labels exist: setAppearances takes a null tagline_ to mean that nothing
    // is loaded and would call view() from inside loading. The text for two appearances stands
    // until a caller sets another count.
    setAppearances(2);
    infoButton_ = panelButton("Web page", {60, 400, 200, 40}, false);
    appGratisButton_ = panelButton("Free apps", {60, 452, 200, 40}, true);
    // Stays hidden until the promotion flag is known to be on.
    appGratisButton_->setHidden(true);
    // Has the same frame as the web page button; showInfoOverlay moves it before the overlay
    // appears, so that the two do not cover each other.
    controlsButton_ = panelButton("Keyboard and mouse", {60, 400, 200, 40}, false);
    controlsButton_->setHidden(!ESControlsOverlay::isOffered());
    controlsButton_->addTarget(this, ControlEventTouchUpInside, [this](Control&, unsigned) {
        if (auto d = delegate.lock())
            d->onControlsRequested();
    });
    content->addSubview(controlsButton_);
    content->addSubview(infoButton_);
    content->addSubview(appGratisButton_);
    content->addSubview(
        textLabel("Tap anywhere to start", Font::systemFont(12), {20, 520, 280, 20}));
    root->addTarget(this, ControlEventTouchUpInside,
                    [this](Control&, unsigned) { onTouchupInside(); });
    root->setKeyEquivalent({kKeyEscape});
    infoButton_->addTarget(this, ControlEventTouchUpInside,
                           [this](Control&, unsigned) { onInfoTouched(); });
    appGratisButton_->addTarget(this, ControlEventTouchUpInside,
                                [this](Control&, unsigned) { onAppGratisTouched(); });
    setView(root);
}

namespace {
const char* timesWord(int count) {
    static const char* const words[] = {"once", "twice", "three times", "four times", "five times"};
    return count >= 1 && count <= 5 ? words[count - 1] : "several times";
}

// Reaches six, one more than timesWord, because it counts the pictures including the empty
// background: five appearances make six pictures.
const char* countWord(int count) {
    static const char* const words[] = {"one", "two", "three", "four", "five", "six"};
    return count >= 1 && count <= 6 ? words[count - 1] : "all";
}
}  // namespace

// Can be called before the overlay was ever shown, as it loads the view when needed. A count of 3
// gives step "2-3" for "the next 2", then step 4 for the background, and "all four" for the timer.
void ESInfoViewController::setAppearances(int count) {
    if (!tagline_)
        view();
    tagline_->setText(std::string("One person, ") + timesWord(count) + " in one photo.");
    std::string steps =
        "Put the phone on a stand or a steady surface and keep it there.\n\n"
        "1  Take a picture of the person.\n";
    if (count <= 2)
        steps += "2  Let the person stand somewhere else and take the second.\n";
    else
        steps += "2-" + std::to_string(count) +
                 "  Let the person stand somewhere else for each of the next " +
                 std::to_string(count - 1) + ".\n";
    steps += std::to_string(count + 1) +
             "  Take the empty background (it may be skipped).\n\n"
             "The timer takes all " +
             countWord(count + 1) + " by itself, and the volume buttons work as a shutter.";
    steps_->setText(steps);
}

void ESInfoViewController::viewDidLoad() {
    sliding_ = std::make_unique<ESSlidingOverlay>(view());
    // The controller is the sole owner of alive_, so this weak pointer expires when the controller
    // is destroyed.
    std::weak_ptr<bool> alive = alive_;
    enabler_->notifyWhenFeatureIsKnown([this, alive](bool enabled) {
        // The button is changed on the main run loop. Expiry is tested inside the queued task, not
        // before queuing it, because the controller may be destroyed while the task waits.
        RunLoop::main().dispatchAsync([this, alive, enabled] {
            if (alive.expired())
                return;
            appGratisEnabled_ = enabled;
            appGratisButton_->setHidden(!enabled);
        });
    });
}

void ESInfoViewController::showInfoOverlay(bool animated, std::function<void()> completion) {
    // Loads the view first, so that the buttons and sliding_ exist below. The overlay must already
    // have a superview, otherwise the slide does nothing and `completion` is not run.
    view();
    // Taller screens show the web page elsewhere.
    infoButton_->setHidden(view()->superview() && view()->superview()->bounds().height() > 480);
    // In the web page's place where that is elsewhere, else above it.
    controlsButton_->setCenter(
        {controlsButton_->center().x, infoButton_->isHidden() ? 420.0 : 368.0});
    sliding_->show(animated, std::move(completion));
}

// The delegate hears of the hiding only after an animated hide. `completion` runs in both cases,
// even if the controller is gone by the time the animation ends.
void ESInfoViewController::hideInfoOverlay(bool animated, std::function<void()> completion) {
    std::weak_ptr<bool> alive = alive_;
    sliding_->hide(animated, std::move(completion), [this, alive] {
        if (alive.expired())
            return;
        if (auto d = delegate.lock())
            d->onOverlayHidden();
    });
}

void ESInfoViewController::onTouchupInside() {
    hideInfoOverlay(true, nullptr);
}

void ESInfoViewController::onInfoTouched() {
    const std::string page = productWebPageURL();
    if (page.empty()) {
        ESLog("Web page: no address and no installed guide to open");
        return;
    }
    if (!Application::shared().openURL(page))
        ESLog("Web page: %s could not be opened", page.c_str());
}

void ESInfoViewController::onAppGratisTouched() {
    openPromotion(appGratisEnabled_, [this] { showAppGratisPanel(); });
}

// The panel is made at the first use and kept. It goes into this overlay's superview, as a sibling
// in front, so it fills the screen instead of being scaled with the overlay's content.
void ESInfoViewController::showAppGratisPanel() {
    if (!appGratis_)
        appGratis_ = std::make_shared<ESAppGratisViewController>();
    if (view()->superview())
        appGratis_->show(*view()->superview(), true);
}

ESAppGratisViewController::~ESAppGratisViewController() = default;

void ESAppGratisViewController::loadView() {
    // A plain View, not a Control: touches beside the buttons do not close this panel.
    auto root = FittingOverlay<View>::make();
    root->setBackgroundColor(Color{0.1, 0.12, 0.16, 0.97});
    const auto& content = root->content();
    content->addSubview(textLabel("Free apps", Font::boldSystemFont(24), {20, 120, 280, 40}));
    content->addSubview(textLabel("A different paid application for free every day.",
                                  Font::systemFont(15), {30, 180, 260, 60}));
    promotionButton_ = panelButton("Get it", {60, 300, 200, 40}, true);
    closeButton_ = panelButton("Close", {60, 352, 200, 40}, false);
    closeButton_->setKeyEquivalent({kKeyEscape});
    promotionButton_->addTarget(this, ControlEventTouchUpInside,
                                [this](Control&, unsigned) { onPromotion(); });
    closeButton_->addTarget(this, ControlEventTouchUpInside,
                            [this](Control&, unsigned) { onClose(); });
    content->addSubview(promotionButton_);
    content->addSubview(closeButton_);
    setView(root);
    // Made here because this class has no viewDidLoad of its own. hide uses it without loading the
    // view, so show must have come first.
    sliding_ = std::make_unique<ESSlidingOverlay>(root);
}

void ESAppGratisViewController::show(View& parent, bool animated) {
    if (view()->superview() != &parent)
        parent.addSubview(view());
    parent.bringSubviewToFront(view().get());
    sliding_->show(animated, nullptr);
}

void ESAppGratisViewController::hide(bool animated, std::function<void()> completion) {
    sliding_->hide(animated, std::move(completion), nullptr);
}

void ESAppGratisViewController::onPromotion() {
    // The page opens from the completion, after the panel has slid away. The lambda captures
    // nothing, so it does not depend on the panel still existing. With an empty address the panel
    // just closes.
    hide(true, [] {
        const std::string page = promotionDownloadURL();
        if (!page.empty()) {
            // An address that already has a query is extended with '&': "page?x=1" becomes
            // "page?x=1&source=...", while "page" gets '?'.
            const char separator = page.find('?') == std::string::npos ? '?' : '&';
            Application::shared().openURL(page + separator + "source=nembrix2026");
        }
    });
}

}  // namespace nembrix
