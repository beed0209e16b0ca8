/*
 * Times a short system sound from just before play() to its completion callback and reports the
 * result to the delegate. The callback captures nothing and finds the detector through
 * sharedInstance.
 */
#include "capture/ESMuteDetector.h"

#include "common/Resources.h"
#include "platform/devices/Audio.h"
#include "platform/devices/DeviceClock.h"

namespace nembrix {

ESMuteDetector& ESMuteDetector::sharedInstance() {
    static ESMuteDetector detector;
    return detector;
}

void ESMuteDetector::setDelegate(std::shared_ptr<ESMuteDetectorDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ESMuteDetectorDelegate> ESMuteDetector::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void ESMuteDetector::detectMuteSwitch() {
    SystemSound sound(resourcePath("sounds/detection.aiff"));
    sound.addCompletion([] { ESMuteDetector::sharedInstance().playbackComplete(); });
    _playbackStartTime = mainLoopTimeInMs();
    sound.play();
}

void ESMuteDetector::playbackComplete() {
    // Uses a copy taken under the mutex, so the delegate is called unlocked and may call
    // setDelegate. An elapsed 30 ms reports muted, 80 ms does not.
    if (auto d = delegate())
        d->isMuted(mainLoopTimeInMs() - _playbackStartTime < 80);
}

}  // namespace nembrix
