// The editor's bars: layout for the orientation, the buttons of each mode, title and enabling.
#include <algorithm>

#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESImageEditor.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESSegmentedControl.h"

namespace nembrix {

namespace {
// Accepts a null container and returns null for it, which is how the accessors below report that
// the current mode has no such button. The fields hold container views, so the button itself has
// to be looked up in them each time.
std::shared_ptr<ESBarButton> buttonIn(const ViewPtr& container) {
    return container ? ESBarButton::buttonFromView(*container) : nullptr;
}
constexpr double kShadowHeight = 4;
// How far the tool bar reaches past each side of the screen. scaleViews applies it to the frame,
// and updateButtons has to add it back when it positions items.
constexpr double kToolbarOverhang = 6;
// The tool bar's own margin before its first item.
constexpr double kBarMargin = 5;
constexpr double kSegmentedWidth = 311;
constexpr int kRegular = 0, kBlue = 2, kYellow = 3;
}  // namespace

std::shared_ptr<ESBarButton> ESImageEditor::leftBarButton() const {
    return buttonIn(leftBarButton_);
}
std::shared_ptr<ESBarButton> ESImageEditor::rightBarButton() const {
    return buttonIn(rightBarButton_);
}
std::shared_ptr<ESBarButton> ESImageEditor::refreshButton() const {
    return buttonIn(refreshButton_);
}
std::shared_ptr<ESBarButton> ESImageEditor::effectsButton() const {
    return buttonIn(effectsButton_);
}
std::shared_ptr<ESBarButton> ESImageEditor::touchupButton() const {
    return buttonIn(touchupButton_);
}

// Lays out the bars by hand for the given orientation, then the picker and the canvas that depend
// on them. Without a navigation controller there are no bars to place and nothing is changed.
void ESImageEditor::scaleViews(int interfaceOrientation) {
    auto* nav = navigation();
    if (!nav)
        return;
    const bool landscape = isLandscape(interfaceOrientation);
    const double barHeight = landscape ? 32 : 44;
    const Rect bounds = nav->view()->bounds();
    const Application& app = Application::shared();
    // A hidden status bar takes no room. With one 20 high in portrait, the navigation bar covers
    // 20 to 64 and the shadow starts at 64.
    const double top = app.isStatusBarHidden() ? 0 : app.statusBarFrame().height();

    auto& bar = nav->navigationBar();
    bar->setBarMetrics(landscape ? BarMetrics::LandscapePhone : BarMetrics::Default);
    bar->setFrame({bar->frame().x(), top, bounds.width(), barHeight});
    topBarShadow_->setFrame({0, top + barHeight, bounds.width(), kShadowHeight});
    auto& toolbar = nav->toolbar();
    toolbar->setBarMetrics(landscape ? BarMetrics::LandscapePhone : BarMetrics::Default);
    // On a screen 320 wide the bar starts at -6 and is 332 wide, so it ends at 326.
    toolbar->setFrame({-kToolbarOverhang, bounds.height() - barHeight,
                       bounds.width() + 2 * kToolbarOverhang, barHeight});
    // The picker is placed before the canvas is fitted, because in effects mode canvasFrame takes
    // its lower edge from the picker's docked frame.
    placeEffectsView();
    fitCanvas();
}

// The canvas fills what the bars leave, and in effects mode only what the docked picker (with its
// slider) leaves: the whole photo stays in sight while an effect is chosen.
Rect ESImageEditor::canvasFrame() {
    auto* nav = navigation();
    if (!nav)
        return view()->bounds();
    const Rect bounds = nav->view()->bounds();
    const bool landscape = isLandscape(Application::shared().statusBarOrientation());
    const double barHeight = landscape ? 32 : 44;
    const Application& app = Application::shared();
    const double top = (app.isStatusBarHidden() ? 0 : app.statusBarFrame().height()) + barHeight;
    // Portrait example with bounds of 320 by 480 and a status bar of 20: top is 64 and bottom 436,
    // which leaves a canvas 372 high. A picker docked at 336 would cut that to 272.
    double bottom = bounds.height() - barHeight;
    // The picker lies in the navigation's view, like the bounds above.
    if (_effectsMode && _effectsView && _effectsView->superview() == nav->view().get())
        bottom = std::min(bottom, _effectsView->dockedFrame().minY());
    // The height is clamped at zero, so a picker docked above the navigation bar's lower edge
    // cannot produce a negative size.
    return {0, top, bounds.width(), std::max(0.0, bottom - top)};
}

void ESImageEditor::fitCanvas() {
    // The canvas exists only from makeScreenParts until viewDidDisappear, while layout can be
    // asked for outside that span.
    if (!imageView_)
        return;
    const Rect frame = canvasFrame();
    // An unchanged frame returns early, so repeated layout passes do not recompute the zoom
    // limits.
    if (imageView_->frame() == frame)
        return;
    imageView_->setFrame(frame);
    // The zoom limits depend on the bounds, so they are computed after the new frame is set.
    imageView_->setMaxMinZoomScalesForCurrentBounds();
}

// Rebuilds the bar items from the mode flags and the orientation. The bar metrics are fixed when a
// button is made, so this has to run again after a mode change or a rotation, and the flags must
// be set beforehand.
void ESImageEditor::updateButtons(int interfaceOrientation) {
    const bool landscape = isLandscape(interfaceOrientation);
    const BarMetrics metrics = landscape ? BarMetrics::LandscapePhone : BarMetrics::Default;
    // Turns a member function into a button handler. The closure holds a plain pointer and does
    // not keep the editor alive.
    auto action = [this](void (ESImageEditor::*handler)()) {
        return [this, handler](Control&) { (this->*handler)(); };
    };
    NavigationItem& item = navigationItem();
    item.leftItems.clear();
    item.rightItems.clear();
    toolbarItems.clear();
    // Clearing these makes the accessors return null for buttons of other modes. The left and
    // right fields are not cleared because each branch below assigns both.
    refreshButton_ = effectsButton_ = touchupButton_ = undoButton_ = saveButton_ = nullptr;
    selectButton_ = nullptr;

    if (_touchupMode) {
        undoButton_ = ESBarButton::buttonWithText("Undo", 70, this, action(&ESImageEditor::onUndo),
                                                  kRegular, metrics);
        leftBarButton_ = undoButton_;
        rightBarButton_ = ESBarButton::buttonWithText(
            "Done", 70, this, action(&ESImageEditor::onTouchupEnded), kBlue, metrics);
        ESBarButton::withKey(undoButton_, {'z', KeyModifierControl});
        // The new button has to pick up the canvas's present undo state, since strokes may already
        // exist when the bars are rebuilt.
        if (auto undo = buttonIn(undoButton_))
            undo->setEnabled(imageView_ && imageView_->canUndo());
        // The segmented control is resized here, not created, so it must exist before touch-up
        // mode reaches this point.
        segmentedControl_->setFrame({0, 0, kSegmentedWidth, landscape ? 28.0 : 36.0});
        segmentedControl_->setBarMetrics(metrics);
        // Centred on the screen: the tool bar reaches beyond both edges and keeps a margin.
        const double screenWidth = navigation() ? navigation()->view()->bounds().width() : 320;
        // For a width of 320 the lead is 4.5 + 6 - 5 = 5.5. Counted from the bar's start at -6
        // plus its margin of 5, the control begins at 4.5 and ends at 315.5, leaving 4.5 on both
        // sides.
        const double lead = (screenWidth - kSegmentedWidth) / 2 + kToolbarOverhang - kBarMargin;
        toolbarItems = {BarButtonItem::fixedSpace(lead),
                        BarButtonItem::withCustomView(segmentedControl_),
                        BarButtonItem::flexibleSpace()};
    } else if (_effectsMode) {
        leftBarButton_ = ESBarButton::buttonWithText(
            "Cancel", 70, this, action(&ESImageEditor::onEffectsCancelled), kRegular, metrics);
        ESBarButton::withKey(leftBarButton_, {kKeyEscape});
        selectButton_ = ESBarButton::buttonWithText(
            "Select", 70, this, action(&ESImageEditor::onEffectsEnded), kBlue, metrics);
        rightBarButton_ = selectButton_;
    } else {
        // Both variants call onDone, which itself tells a stored set from a new one.
        leftBarButton_ =
            isStoredSet()
                ? ESBarButton::buttonWithText("Cancel", 70, this, action(&ESImageEditor::onDone),
                                              kRegular, metrics)
                : ESBarButton::buttonWithIcon(Image::named("iconTrash"), 50, this,
                                              action(&ESImageEditor::onDone), kRegular, metrics);
        // Cancel leaves a stored set as it was; the bin of a new one throws it away, which no
        // stray Esc should do.
        if (isStoredSet())
            ESBarButton::withKey(leftBarButton_, {kKeyEscape});
        saveButton_ = ESBarButton::buttonWithText("Save", 70, this, action(&ESImageEditor::onSave),
                                                  kYellow, metrics);
        rightBarButton_ = saveButton_;
        // Sets the new button's state from canSave. A new photo can be saved at once because
        // viewWillAppear marks it as refreshed; a stored set that was just reprocessed waits for a
        // stroke, an effect or a refresh.
        refreshSaveButton();
        refreshButton_ = ESBarButton::toolbarButtonWithIcon(Image::named("iconRefresh"), 50, this,
                                                            action(&ESImageEditor::onRefresh),
                                                            kRegular, metrics);
        effectsButton_ = ESBarButton::toolbarButtonWithText(
            "Effects", 90, this, action(&ESImageEditor::onEffects), kRegular, metrics);
        touchupButton_ = ESBarButton::toolbarButtonWithText(
            "Touch Up", 90, this, action(&ESImageEditor::onTouchup), kRegular, metrics);
        // The outer buttons keep clear of the screen's edges, which the tool bar overhangs.
        toolbarItems = {BarButtonItem::fixedSpace(kToolbarOverhang),
                        BarButtonItem::withCustomView(refreshButton_),
                        BarButtonItem::flexibleSpace(),
                        BarButtonItem::withCustomView(effectsButton_),
                        BarButtonItem::flexibleSpace(),
                        BarButtonItem::withCustomView(touchupButton_),
                        BarButtonItem::fixedSpace(kToolbarOverhang)};
    }
    if (leftBarButton_)
        item.leftItems.push_back(BarButtonItem::withCustomView(leftBarButton_));
    if (rightBarButton_)
        item.rightItems.push_back(BarButtonItem::withCustomView(rightBarButton_));
    // The bars are refreshed last, once both item lists and the tool bar items are complete.
    if (auto* nav = navigation())
        nav->refreshBars();
}

// Does nothing in touch-up and effects mode, where saveButton_ is null.
void ESImageEditor::refreshSaveButton() {
    if (auto save = buttonIn(saveButton_))
        save->setEnabled(canSave());
}

// Switches the current mode's buttons and the canvas's touch handling together, so that nothing
// can be edited while a save runs or a stored set is being prepared.
void ESImageEditor::activateButtons(bool active) {
    for (const auto& button : {refreshButton(), effectsButton(), touchupButton(), leftBarButton()})
        if (button)
            button->setEnabled(active);
    // Save is left out because its state follows canSave, and enabling it here would offer a save
    // with nothing changed. Done and Select occupy the same place and are switched.
    if (rightBarButton_ && rightBarButton_ != saveButton_)
        if (auto right = rightBarButton())
            right->setEnabled(active);
    if (imageView_)
        imageView_->handleTouches = active;
}

// Derives the title from the mode flags, so it must run after they change. Called from
// showProcessedImage, it also replaces the "Preparing..." that viewWillAppear sets.
void ESImageEditor::updateTitle() {
    if (_effectsMode)
        title = "Effects";
    else if (_touchupMode)
        title = "Touch Up";
    else
        title = isStoredSet() ? "Edit Photo" : "Mixed Photo";
    if (auto* nav = navigation())
        nav->refreshBars();
}

}  // namespace nembrix
