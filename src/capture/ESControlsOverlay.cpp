#include "capture/ESControlsOverlay.h"

#include <atomic>

#include "capture/OverlayFitting.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "platform/Control.h"
#include "platform/Label.h"

namespace nembrix {

namespace {

constexpr const char* kSeenKey = "desktopControlsSeen";
std::atomic<bool> offered{false};

// What each control does, as the overlay lists them (the keys are those of DesktopKeys.h and the
// window's own: the mouse, the wheel, Ctrl with the arrows, Esc and Ctrl+Z).
struct ControlRow {
    const char* keys;
    const char* action;
};
constexpr ControlRow kRows[] = {
    {"Mouse", "a finger: click to tap, drag to swipe or paint"},
    {"Wheel or\nCtrl + drag", "pinch to zoom"},
    {"Page Up or\nPage Down", "the shutter (the volume buttons)"},
    {"Ctrl + \u2190 / \u2192", "turn the phone a quarter"},
    {"1 \u2026 6", "hold it upright, upside down, sideways or flat"},
    {"Esc", "back, cancel or close"},
    {"Ctrl + Z", "undo in Touch Up"},
    {"M", "the silent switch"},
};

std::shared_ptr<Label> label(const std::string& text, const Font& font, const Rect& frame,
                             TextAlignment alignment) {
    auto l = View::create<Label>(frame);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(Color::white());
    l->setNumberOfLines(0);
    l->setTextAlignment(alignment);
    l->setUserInteractionEnabled(false);
    return l;
}
}  // namespace

void ESControlsOverlay::setOffered(bool on) {
    offered = on;
}

bool ESControlsOverlay::isOffered() {
    return offered;
}

bool ESControlsOverlay::wasSeen() {
    return Settings::shared().getInteger(kSeenKey).value_or(0) != 0;
}

ESControlsOverlay::ESControlsOverlay() {
    // The overlay's own view: a tap (or Esc) anywhere on it hides it. Its rows keep their
    // portrait layout, fitted to the screen's shape.
    auto panel = FittingOverlay<Control>::make();
    // Opaque: it lies over the info overlay, whose text must not show through.
    panel->setBackgroundColor(Color{0.08, 0.09, 0.11, 1});
    const auto& content = panel->content();
    content->addSubview(label("Keyboard and mouse", Font::boldSystemFont(22), {20, 48, 280, 32},
                              TextAlignment::Center));
    double y = 100;
    for (const auto& row : kRows) {
        content->addSubview(
            label(row.keys, Font::boldSystemFont(13), {12, y, 124, 40}, TextAlignment::Right));
        content->addSubview(
            label(row.action, Font::systemFont(13), {146, y, 162, 40}, TextAlignment::Left));
        y += 46;
    }
    content->addSubview(label("Tap anywhere to continue", Font::systemFont(12), {20, 520, 280, 20},
                              TextAlignment::Center));
    panel->setKeyEquivalent({kKeyEscape});
    panel->addTarget(this, ControlEventTouchUpInside, [this](Control&, unsigned) { hide(true); });
    panel->setHidden(true);
    view_ = panel;
    sliding_ = std::make_unique<ESSlidingOverlay>(view_);
}

ESControlsOverlay::~ESControlsOverlay() {
    if (auto* control = dynamic_cast<Control*>(view_.get()))
        control->removeTarget(this);
    view_->removeFromSuperview();
}

void ESControlsOverlay::show(View& parent, bool animated) {
    if (view_->superview() != &parent)
        parent.addSubview(view_);
    parent.bringSubviewToFront(view_.get());
    shown_ = true;
    ESLog("Showing the keyboard and mouse controls");
    sliding_->show(animated, nullptr);
}

void ESControlsOverlay::hide(bool animated) {
    if (!shown_)
        return;
    shown_ = false;
    ESLog("Keyboard and mouse controls seen");
    if (!Settings::shared().setInteger(kSeenKey, 1))
        ESLog("Could not remember that the controls were seen");
    sliding_->hide(animated, nullptr, nullptr);
}

}  // namespace nembrix
