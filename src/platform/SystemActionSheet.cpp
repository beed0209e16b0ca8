/*
 * Shows two kinds of modal panel, each built from plain views on a dimmed overlay: a sheet of
 * buttons at the bottom of a view, and an alert with one button in the middle of the window.
 * Showing builds the overlay and dismissing drops it; the views are made afresh each time. Both
 * classes call shared_from_this, so their objects must be owned by a shared_ptr before they are
 * shown. A sheet on screen keeps itself alive through keepAlive_, an alert through the shared list
 * of shown alerts, which also decides whether the next alert has to wait.
 */
#include "platform/SystemActionSheet.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "common/Log.h"
#include "platform/Application.h"

namespace nembrix {

namespace {
std::shared_ptr<Button> plainButton(const std::string& title, const Color& fill) {
    auto b = View::create<Button>();
    b->setTitle(title);
    b->setBackgroundColor(fill);
    b->layer().cornerRadius = 8;
    return b;
}

ViewPtr dimmedOverlay(const Rect& bounds) {
    auto overlay = View::create<View>(bounds);
    overlay->setBackgroundColor(Color::black().withAlpha(0.4));
    overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    return overlay;
}
}  // namespace

// An empty destructive or cancel title adds no button and leaves its index at -1, which matches no
// button in showInView. With a destructive title, two others and a cancel title, the indexes are
// 0, 1 and 2, and 3.
SystemActionSheet::SystemActionSheet(std::string title, std::string cancelTitle,
                                     std::string destructiveTitle, std::vector<std::string> others)
    : title_(std::move(title)) {
    if (!destructiveTitle.empty()) {
        destructiveIndex_ = 0;
        buttonTitles_.push_back(destructiveTitle);
    }
    for (auto& o : others)
        buttonTitles_.push_back(o);
    if (!cancelTitle.empty()) {
        cancelIndex_ = int(buttonTitles_.size());
        buttonTitles_.push_back(cancelTitle);
    }
}

void SystemActionSheet::showInView(View& view) {
    if (overlay_)
        return;
    Rect b = view.bounds();
    overlay_ = dimmedOverlay(b);
    double w = b.width() - 20;
    auto titleLabel = View::create<Label>();
    titleLabel->setText(title_);
    titleLabel->setTextColor(Color::white(0.85));
    titleLabel->setTextAlignment(TextAlignment::Center);
    titleLabel->setFont(Font::systemFont(13));
    titleLabel->setNumberOfLines(0);
    // As high as its lines need, so a long title never runs into the buttons.
    const double titleHeight = std::max(36.0, std::ceil(titleLabel->sizeThatFits({w, 1e6}).height));
    // Laid out upwards from the bottom edge, 50 points for each button. With a height of 480, four
    // buttons and a 36 point title, the title starts at 480 - 10 - 200 - 36 - 4 = 230 and the
    // first button at 270.
    double y = b.height() - 10 - numberOfButtons() * 50 - titleHeight - 4;
    titleLabel->setFrame({10, y, w, titleHeight});
    titleLabel->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    overlay_->addSubview(titleLabel);
    y += titleHeight + 4;
    buttons_.clear();
    for (int i = 0; i < numberOfButtons(); ++i) {
        Color fill = i == destructiveIndex_ ? Color{0.8, 0.15, 0.15, 1}
                     : i == cancelIndex_    ? Color::white(0.25)
                                            : Color::white(0.45);
        auto button = plainButton(buttonTitles_[i], fill);
        button->setFrame({10, y, w, 44});
        button->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
        if (i == cancelIndex_)
            button->setKeyEquivalent({kKeyEscape});
        // The handler holds a plain `this`, which stays valid while the sheet is up because of
        // keepAlive_. The index is captured by value, as `i` is gone by the time of the tap.
        button->addTarget(this, ControlEventTouchUpInside, [this, i](Control&, unsigned) {
            dismissWithClickedButtonIndex(i, true);
        });
        overlay_->addSubview(button);
        buttons_.push_back(button);
        y += 50;
    }
    view.addSubview(overlay_);
    // A deliberate reference to itself, so that the caller need not hold the sheet while it is
    // shown. dismissWithClickedButtonIndex must clear it, or the sheet would never be freed.
    keepAlive_ = shared_from_this();
}

void SystemActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    if (!overlay_)
        return;
    // Clearing keepAlive_ below may drop the last other reference; this one keeps the sheet alive
    // until both callbacks have returned. The state is cleared before they run, so they see a
    // sheet that is no longer visible and may show it again.
    auto self = shared_from_this();
    overlay_->removeFromSuperview();
    overlay_.reset();
    buttons_.clear();
    keepAlive_.reset();
    if (delegate_)
        delegate_->actionSheetDidDismiss(*this, index);
    if (handler_)
        handler_(*this, index);
}

namespace {
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    // Never destroyed, like the main loop: an alert still shown at the end stays in place.
    static auto& alerts = *new std::vector<std::shared_ptr<AlertView>>;
    return alerts;
}

// Alerts asked for while another is on screen, in order; each waits for the one before it.
std::deque<std::shared_ptr<AlertView>>& waitingAlerts() {
    static auto& alerts = *new std::deque<std::shared_ptr<AlertView>>;
    return alerts;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, std::string buttonTitle,
                     std::function<void()> onDismiss)
    : title_(std::move(title)),
      message_(std::move(message)),
      buttonTitle_(std::move(buttonTitle)),
      onDismiss_(std::move(onDismiss)) {}

void AlertView::show() {
    auto self = shared_from_this();
    if (!shownAlerts().empty()) {
        // One alert at a time: a second one never covers the first.
        if (std::find(waitingAlerts().begin(), waitingAlerts().end(), self) ==
                waitingAlerts().end() &&
            std::find(shownAlerts().begin(), shownAlerts().end(), self) == shownAlerts().end())
            waitingAlerts().push_back(self);
        return;
    }
    auto window = Application::shared().window();
    ESLog("Alert: %s - %s", title_.c_str(), message_.c_str());
    // Listed even when there is no window to show it in: the alert then has no overlay and
    // isVisible is false, but later alerts still wait until it is dismissed.
    shownAlerts().push_back(self);
    if (!window)
        return;
    Rect b = window->bounds();
    overlay_ = dimmedOverlay(b);
    // The panel grows with its text so that the title, every line of the message and the button
    // each keep their own place; a message too long for the window is drawn smaller.
    constexpr double kWidth = 270, kInner = 250, kMargin = 10, kButton = 40;
    auto titleLabel = View::create<Label>();
    titleLabel->setText(title_);
    titleLabel->setFont(Font::boldSystemFont(17));
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextColor(Color::white());
    titleLabel->setTextAlignment(TextAlignment::Center);
    const double titleHeight = std::ceil(titleLabel->sizeThatFits({kInner, 1e6}).height);
    auto messageLabel = View::create<Label>();
    messageLabel->setText(message_);
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextColor(Color::white());
    messageLabel->setTextAlignment(TextAlignment::Center);
    // What the message may take: the window's height less 40 points kept free around the panel,
    // the title, the button and the four margins. In a window 480 high with a 21 point title this
    // is 480 - 40 - 21 - 40 - 40 = 379. The lower bound of 60 keeps the height positive in a very
    // low window.
    const double room = std::max(60.0, b.height() - 40 - titleHeight - kButton - 4 * kMargin);
    double messageHeight = 0;
    // Tries 14 points first and goes down to 9, stopping at the first size that fits. If even 9 is
    // too tall, the label keeps that size and its height is cut to `room` below.
    for (double size = 14; size >= 9; size -= 1) {
        messageLabel->setFont(Font::systemFont(size));
        messageHeight = std::ceil(messageLabel->sizeThatFits({kInner, 1e6}).height);
        if (messageHeight <= room)
            break;
    }
    messageHeight = std::min(messageHeight, room);
    // The four margins lie above the title, between title and message, between message and button,
    // and below the button. The frames set below rely on this sum.
    const double height = titleHeight + messageHeight + kButton + 4 * kMargin;
    auto panel = View::create<View>(
        Rect{std::round(b.midX() - kWidth / 2), std::round(b.midY() - height / 2), kWidth, height});
    panel->setBackgroundColor(Color{0.15, 0.18, 0.25, 0.95});
    panel->layer().cornerRadius = 10;
    panel->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin |
                               FlexibleBottomMargin);
    titleLabel->setFrame({kMargin, kMargin, kInner, titleHeight});
    messageLabel->setFrame({kMargin, 2 * kMargin + titleHeight, kInner, messageHeight});
    button_ = plainButton(buttonTitle_, Color::white(0.35));
    button_->setFrame({kMargin, height - kMargin - kButton, kInner, kButton});
    button_->setKeyEquivalent({kKeyEscape});
    button_->addTarget(this, ControlEventTouchUpInside, [this](Control&, unsigned) { dismiss(); });
    panel->addSubview(titleLabel);
    panel->addSubview(messageLabel);
    panel->addSubview(button_);
    overlay_->addSubview(panel);
    window->addSubview(overlay_);
}

void AlertView::dismiss() {
    // Erasing the alert from the lists may drop the last reference to it, and its members are
    // still used after that.
    auto self = shared_from_this();
    if (overlay_)
        overlay_->removeFromSuperview();
    overlay_.reset();
    // Only an alert that was in the shown list lets the next one up. Dismissing one that still
    // waits just takes it out of the queue, though its handler runs as well.
    const bool wasShown = std::erase(shownAlerts(), self) > 0;
    std::erase(waitingAlerts(), self);
    if (onDismiss_)
        onDismiss_();
    // The next waiting alert comes up once this one is gone (and not before, if its own
    // dismissal handler showed another).
    if (wasShown && shownAlerts().empty() && !waitingAlerts().empty()) {
        auto next = waitingAlerts().front();
        // Taken off the queue before show(), so that an alert is never both waiting and shown.
        waitingAlerts().pop_front();
        next->show();
    }
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    return shownAlerts();
}

std::vector<std::shared_ptr<AlertView>> AlertView::pendingAlerts() {
    return {waitingAlerts().begin(), waitingAlerts().end()};
}

}  // namespace nembrix
