/*
 * Turns changes of the output volume into button presses. The first initialize() activates the
 * audio session, reads the level to hold, then registers a volume listener and three application
 * observers. A change away from the held level takes the listener off, writes the level back,
 * schedules the listener's return and runs the action block. When the application goes away, a
 * level that had been moved off an end of the range is restored.
 */
#include "platform/devices/ESVolumeButtonListener.h"

#include "common/Log.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/devices/AudioSession.h"

namespace nembrix {

ESVolumeButtonListener& ESVolumeButtonListener::instance() {
    static ESVolumeButtonListener* listener = new ESVolumeButtonListener();  // never destroyed
    return *listener;
}

// The delayed call and the observers capture this, so they are cancelled before the members go.
// The listener is removed before the restore, so that writing the level is not taken for a press.
ESVolumeButtonListener::~ESVolumeButtonListener() {
    RunLoop::main().cancelDelayedCalls(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    removeVolumeListenerCallback();
    if (_initialized)
        restoreOriginalVolumeLevels();
}

void ESVolumeButtonListener::initialize() {
    if (_initialized)
        return;
    _initialized = true;
    doInit();
}

void ESVolumeButtonListener::doInit() {
    AudioSession& session = AudioSession::shared();
    session.initialize();
    session.setActive(true);
    readLaunchVolume();
    setVolumeListenerCallback();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kApplicationWillResignActiveNotification,
                       [this](const Notification&) { applicationWentAway(); });
    // When entering the foreground has already done the work, the flag keeps this notice from
    // repeating it. A second read would find 0.95 instead of the user's 1.0 and clear
    // _hadToLowerVolume, and the 1.0 would not be restored later.
    center.addObserver(this, kApplicationDidBecomeActiveNotification, [this](const Notification&) {
        if (!_justEnteredForeground)
            applicationCameBack();
        _justEnteredForeground = false;
    });
    center.addObserver(this, kApplicationWillEnterForegroundNotification,
                       [this](const Notification&) {
                           AudioSession::shared().initialize();
                           AudioSession::shared().setActive(true);
                           applicationCameBack();
                           _justEnteredForeground = true;
                       });
}

void ESVolumeButtonListener::readLaunchVolume() {
    AudioSession& session = AudioSession::shared();
    float volume = session.musicPlayerVolume();
    launchVolume_ = volume;
    // Both flags are set anew on each read: a level between the ends, such as 0.4, clears them,
    // and nothing is restored afterwards.
    _hadToLowerVolume = volume == 1.0f;
    _hadToRaiseVolume = volume == 0.0f;
    if (_hadToLowerVolume) {
        session.setMusicPlayerVolume(0.95f);
        launchVolume_ = 0.95f;
    } else if (_hadToRaiseVolume) {
        session.setMusicPlayerVolume(0.05f);
        launchVolume_ = 0.05f;
    }
    ESLog("Launch volume: %f", double(launchVolume_.load()));
}

void ESVolumeButtonListener::setVolumeListenerCallback() {
    // An id of 0 means not registered; this check keeps a second call from adding another listener
    // whose id would replace the first.
    if (listenerId_)
        return;
    listenerId_ = AudioSession::shared().addVolumeListener([this](float volume) {
        if (volume != launchVolume_)
            volumeChanged();
    });
}

void ESVolumeButtonListener::removeVolumeListenerCallback() {
    if (listenerId_)
        AudioSession::shared().removeVolumeListener(listenerId_);
    listenerId_ = 0;
}

void ESVolumeButtonListener::volumeChanged() {
    removeVolumeListenerCallback();
    AudioSession::shared().setMusicPlayerVolume(launchVolume_);
    // The last argument ties the call to this object, which is how the destructor cancels it.
    RunLoop::main().performAfterDelay(
        0.1, [this] { setVolumeListenerCallback(); }, this);
    if (onChangeBlock_) {
        auto block = onChangeBlock_;  // the action may replace itself
        block();
    }
}

void ESVolumeButtonListener::applicationWentAway() {
    removeVolumeListenerCallback();
    restoreOriginalVolumeLevels();
}

void ESVolumeButtonListener::applicationCameBack() {
    setVolumeListenerCallback();
    readLaunchVolume();
}

void ESVolumeButtonListener::restoreOriginalVolumeLevels() {
    if (_hadToLowerVolume)
        AudioSession::shared().setMusicPlayerVolume(1.0f);
    if (_hadToRaiseVolume)
        AudioSession::shared().setMusicPlayerVolume(0.0f);
}

}  // namespace nembrix
