/*
 * Holds one volume level for both the output and the music player. Set levels and button presses
 * are clamped to 0..1 and meet in change(), which stores the level at once and tells listeners
 * later on the main run loop.
 */
#include "platform/devices/AudioSession.h"

#include <algorithm>

#include "platform/RunLoop.h"

namespace nembrix {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

void AudioSession::reset(float volume) {
    volume_ = volume;
    initialized_ = active_ = false;
    // nextId_ keeps counting, so an id from before the reset cannot remove a newer listener.
    listeners_.clear();
}

int AudioSession::addVolumeListener(Listener listener) {
    listeners_[nextId_] = std::move(listener);
    return nextId_++;
}

void AudioSession::removeVolumeListener(int id) {
    listeners_.erase(id);
}

void AudioSession::setMusicPlayerVolume(float volume) {
    change(std::clamp(volume, 0.0f, 1.0f));
}

void AudioSession::pressVolumeButton(int direction) {
    // From 0.5, one press up gives 0.5625; at 1 it stays at 1 and no listener is called.
    change(std::clamp(volume_ + (direction > 0 ? kButtonStep : -kButtonStep), 0.0f, 1.0f));
}

void AudioSession::change(float volume) {
    if (volume == volume_)
        return;
    volume_ = volume;
    // Listeners registered when the change is delivered hear it, like the platform's callback.
    RunLoop::main().dispatchAsync([this, volume] {
        // Iterating a copy lets listeners add or remove others during delivery; the count check
        // skips those removed meanwhile.
        auto listeners = listeners_;
        for (auto& [id, listener] : listeners)
            if (listeners_.count(id))
                listener(volume);
    });
}

}  // namespace nembrix
