// The capture screen's settings panel: the timer switch with its lamps, the delay slider, the
// appearance count, the tick sound, and the panel sliding in from below the camera area.
#include <algorithm>

#include "capture/Appearances.h"
#include "capture/ESCameraCaptureViewController.h"
#include "common/Log.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/RunLoop.h"
#include "platform/devices/Audio.h"
#include "platform/devices/DeviceClock.h"

namespace nembrix {

// Moves the camera area, overlay, panel and bar up together by the panel's height, and
// hideSettings moves them down by the same amount. The panel must be closed when this is called,
// as a second call would shift everything once more.
void ESCameraCaptureViewController::showSettings() {
    for (auto& b : {parts_.cancel, parts_.finish, parts_.gallery, parts_.capture, parts_.settings})
        b->setEnabled(false);
    parts_.countdown->setUserInteractionEnabled(false);
    _settingsShown = true;
    if (bubble_) {
        bubble_->hideBubbleAnimated(true);
        bubbleWarning_->hideBubbleAnimated(true);
    }
    View& root = *view();
    // Read before anything moves, so the overlay covers the camera area exactly and then travels
    // with it. A tap on it closes the panel.
    const Rect area = parts_.camera->frame();
    settingsOverlay_ = View::create<Control>(area);
    settingsOverlay_->setBackgroundColor(Color::black().withAlpha(0.1));
    settingsOverlay_->setAlpha(0);
    settingsOverlay_->addTarget(this, ControlEventTouchUpInside,
                                [this](Control&, unsigned) { hideSettings(); });
    root.insertSubviewAbove(settingsOverlay_, parts_.camera.get());
    const double panelHeight = parts_.panel->bounds().height();
    // Puts the panel's top edge at the camera area's lower edge, whatever size the screen has now.
    // With a height of 600 and a panel of 206 it slides from 600 to 394.
    parts_.panel->setFrame({0, area.height(), area.width(), panelHeight});
    parts_.panel->setHidden(false);
    root.bringSubviewToFront(parts_.panel.get());
    // The block holds locals by reference, so it has to run before this method returns.
    animate(0.3, [&] {
        for (View* v : std::initializer_list<View*>{parts_.camera.get(), settingsOverlay_.get(),
                                                    parts_.panel.get(), parts_.bar.get()})
            v->setCenter({v->center().x, v->center().y - panelHeight});
        settingsOverlay_->setAlpha(1);
    });
}

void ESCameraCaptureViewController::hideSettings() {
    // A second call, say from a tap during the slide, must not push the views down by another
    // panel height.
    if (!_settingsShown)
        return;
    _settingsShown = false;
    autoTimer_->stop();
    const double panelHeight = parts_.panel->bounds().height();
    animate(
        0.3,
        [&] {
            for (View* v : std::initializer_list<View*>{parts_.camera.get(), settingsOverlay_.get(),
                                                        parts_.panel.get(), parts_.bar.get()})
                v->setCenter({v->center().x, v->center().y + panelHeight});
            settingsOverlay_->setAlpha(0);
        },
        [this, alive = std::weak_ptr<bool>(alive_)](bool) {
            // This runs after the slide, when the screen may be gone; the expired pointer then
            // says that no member may be touched.
            if (alive.expired())
                return;
            // If the panel was opened again during the slide, the overlay is already the new one
            // and has to stay.
            if (settingsOverlay_ && !_settingsShown) {
                settingsOverlay_->removeFromSuperview();
                settingsOverlay_.reset();
                parts_.panel->setHidden(true);
            }
            showCaptureBubble();
        });
    for (auto& b : {parts_.finish, parts_.capture, parts_.settings})
        b->setEnabled(true);
    parts_.countdown->setUserInteractionEnabled(true);
    // Stop and gallery share one place in the bar, so the set decides: with pictures taken stop is
    // enabled, and without any the gallery's own rule applies.
    if (_imageSet.isEmpty())
        updateGalleryEnabled();
    else
        parts_.cancel->setEnabled(true);
    parts_.countdown->setAlpha(_autoTimerEnabled ? 1 : 0);
}

void ESCameraCaptureViewController::onAutoCaptureChanged(float position) {
    // The middle of the track decides nothing: 0.5 keeps the present mode, 0.7 means on and 0.3
    // off. A knob resting near the centre therefore cannot flip the mode back and forth.
    if (position >= 0.4f && position <= 0.6f)
        return;
    const bool on = position > 0.6f;
    // Further positions on the same side end here, so one drag gives one fade and one tick.
    if (on == _autoTimerEnabled)
        return;
    parts_.green->activateState(on ? 1 : 0, true);
    parts_.red->activateState(on ? 0 : 1, true);
    ESLog(on ? "Auto-timer mode enabled\n" : "Auto-timer mode disabled\n");
    _autoTimerEnabled = on;
    parts_.delay->setEnabled(on);
    if (on && _playerAllowed)
        parts_.countdown->setText(std::to_string(_captureDelay));
    animate(0.5, [&] { parts_.countdown->setAlpha(on ? 1 : 0); });
    playTickSound();
}

void ESCameraCaptureViewController::onAutoCaptureTimeoutChanged(int item) {
    const int delays[] = {5, 10, 15, 20};
    // An index outside the table counts as the longest delay: both -1 and 4 give 20.
    const int delay = item >= 0 && item < 4 ? delays[item] : 20;
    if (delay == _captureDelay)
        return;
    _captureDelay = delay;
    ESLog("Auto-timer delay: %d\n", delay);
    if (_autoTimerEnabled && _playerAllowed)
        parts_.countdown->setText(std::to_string(delay));
    playTickSound();
}

void ESCameraCaptureViewController::onAppearancesChanged(int item) {
    // Clamped at both ends, unlike the delay: -1 gives 2 appearances, 3 gives 5, and so does 7.
    const int count = std::clamp(item, 0, 3) + 2;
    if (count == appearances_)
        return;
    appearances_ = count;
    ESLog("Appearances: %d\n", count);
    // The panel opens only before the first picture, so the set is still empty.
    _imageSet.setAppearanceCount(count);
    // A failed save is only logged; the new count already holds for this run.
    if (!saveAppearanceCount(settings_ ? *settings_ : Settings::shared(), count))
        ESLog("The appearance count could not be kept in the settings");
    playTickSound();
}

void ESCameraCaptureViewController::playTickSound() {
    if (!_playerAllowed)
        return;
    // Rapid slider movement gives at most one tick per 50 ms.
    const uint32_t now = mainLoopTimeInMs();
    // A call after 49 ms is dropped and one after 50 ms plays. A dropped call leaves the start
    // time alone, so a steady drag keeps ticking instead of staying silent until it ends.
    if (now - _playbackStartTime <= 49)
        return;
    _playbackStartTime = now;
    if (_player)
        _player->stop();
    _player = AudioPlayer::create(resourcePath("sounds/tick.aiff"));
    if (_player) {
        _player->setVolume(0.2f);
        _player->play();
    } else {
        noteMissingResource("sounds/tick.aiff");
    }
}

}  // namespace nembrix
