/*
 * Runs the timer mode as a small state machine on the main run loop. startCaptureWithBlock()
 * schedules the start, initTimer() creates the Sequence, and each tick() either plays an
 * announcement, counts down or waits for a picture. takePicture() clears _captured, which holds
 * the sequence until the capture screen calls imageCaptured(). Scheduled calls hold the timer
 * weakly and are registered under its address, so stop() and the destructor can cancel them
 * together.
 */
#include "capture/ESAutoTimer.h"

#include <algorithm>

#include "common/Log.h"
#include "common/Resources.h"
#include "platform/RunLoop.h"
#include "platform/devices/Audio.h"
#include "platform/devices/CaptureDevice.h"

namespace nembrix {

namespace {
// Shared by all timers and kept from one sequence to the next.
int32_t lastSecondHandled = -1;
// Milliseconds that remained at the last torch flash, not a time of day.
int32_t lastTorchTime = -1;
const char* const kCountWords[] = {"one", "two", "three", "four", "five"};
const char* const kPictureWords[] = {"firstPicture", "secondPicture", "thirdPicture",
                                     "fourthPicture", "fifthPicture"};
}  // namespace

void ESAutoTimer::setSubjectPictures(int count) {
    subjectPictures_ = std::clamp(count, 2, 5);
}

std::string ESAutoTimer::announcementFor(int index, int subjects) {
    // With two subjects, indices 0 and 1 get picture words and 2 gets the background; the limit of
    // five keeps the index inside the table.
    return index >= 0 && index < std::min(subjects, 5) ? kPictureWords[index] : "backgroundPicture";
}

ESAutoTimer::~ESAutoTimer() {
    RunLoop::main().cancelDelayedCalls(this);
    destroyTimer();
    destroyPlayer();
}

void ESAutoTimer::resetAnnouncementMemory() {
    lastSecondHandled = -1;
    lastTorchTime = -1;
}

int ESAutoTimer::secondsToAnnounce(int32_t ms) {
    // 2400 gives 2 + 1 = 3. Division truncates towards zero, so a countdown that has overshot to
    // -20 still gives 0.
    return ms / 1000 + (ms % 1000 > 99 ? 1 : 0);
}

void ESAutoTimer::startCaptureWithBlock(CaptureBlock captureBlock, TimerBlock timerBlock) {
    destroyTimer();
    // Taken as not muted until the detector reports through isMuted(); the 0.3 s before the start
    // leave it time to do so.
    _isMuted = false;
    ESMuteDetector::sharedInstance().setDelegate(shared_from_this());
    ESMuteDetector::sharedInstance().detectMuteSwitch();
    // Drops an earlier start that is still waiting, or two quick calls would each begin a
    // sequence.
    RunLoop::main().cancelDelayedCalls(this);
    std::weak_ptr<ESAutoTimer> weak = weak_from_this();
    RunLoop::main().performAfterDelay(
        0.3,
        [weak] {
            if (auto self = weak.lock())
                self->startCaptureInternal();
        },
        this);
    _captureBlock = std::move(captureBlock);
    _timerBlock = std::move(timerBlock);
}

void ESAutoTimer::startCaptureInternal() {
    // A new sequence has no picture outstanding: one requested by an earlier sequence that was
    // stopped before the request went out, or that never arrived, would hold its countdown still.
    _captured = true;
    initTimer();
}

void ESAutoTimer::initTimer() {
    destroyTimer();
    // Shared by the first tick and the repeating one, so both advance the same steps; each call
    // starts again from step 0.
    auto sequence = std::make_shared<Sequence>();
    std::weak_ptr<ESAutoTimer> weak = weak_from_this();
    auto tickOnce = [weak, sequence] {
        if (auto self = weak.lock())
            self->tick(*sequence);
    };
    // The first tick at once (on the loop's next turn), then every 50 ms.
    _firstTick = RunLoop::main().performAfterDelay(0, tickOnce, this);
    _timer = RunLoop::main().scheduleRepeating(0.05, 0.001, tickOnce, this);
}

void ESAutoTimer::destroyTimer() {
    if (_timer)
        _timer->invalidate();
    if (_firstTick)
        _firstTick->invalidate();
    _timer.reset();
    _firstTick.reset();
}

void ESAutoTimer::destroyPlayer() {
    if (_player)
        _player->stop();
    _player.reset();
}

void ESAutoTimer::stop() {
    // Also cancels a start or a capture request that has not gone out yet.
    RunLoop::main().cancelDelayedCalls(this);
    destroyTimer();
    destroyPlayer();
    setTorch(false);
}

void ESAutoTimer::imageCaptured() {
    ESLog("image has been captured");
    _captured = true;
}

void ESAutoTimer::isMuted(bool muted) {
    _isMuted = muted;
}

void ESAutoTimer::setTorch(bool on) {
    auto device = CaptureDevice::defaultDevice();
    if (!device || !device->lockForConfiguration())
        return;
    const int32_t mode = on ? TorchModeOn : TorchModeOff;
    if (device->isTorchModeSupported(mode))
        device->setTorchMode(mode);
    device->unlockForConfiguration();
}

void ESAutoTimer::playSound(const std::string& name, bool waitForFinish) {
    if (_isMuted)
        return;
    // An announcement asked to be heard to its end, so a count word that falls into it is dropped.
    // Count words do not ask for that, and the next sound cuts them off. tick() sets
    // _soundFinished before each picture announcement to get it past this check.
    if (_waitForFinish && !_soundFinished)
        return;  // dropped, not queued
    _waitForFinish = waitForFinish;
    destroyPlayer();
    _player = AudioPlayer::create(resourcePath("sounds/" + name + ".mp3"));
    _soundFinished = false;
    if (!_player) {
        noteMissingResource("sounds/" + name + ".mp3");
        return;
    }
    std::weak_ptr<ESAutoTimer> weak = weak_from_this();
    _player->didFinishPlaying = [weak](AudioPlayer&, bool) {
        if (auto self = weak.lock()) {
            ESLog("finished playback");
            self->_soundFinished = true;
        }
    };
    _player->decodeErrorDidOccur = [weak](AudioPlayer&, const std::string&) {
        // A sound that cannot be decoded counts as finished, or it would block the ones after it.
        if (auto self = weak.lock())
            self->_soundFinished = true;
    };
    _player->setVolume(1.0f);
    _player->prepareToPlay();
    _player->play();
}

void ESAutoTimer::takePicture() {
    setTorch(false);
    _captured = false;
    // The torch needs a moment to go dark before the picture; the capture is requested 100 ms
    // later from the loop instead of holding the main thread.
    std::weak_ptr<ESAutoTimer> weak = weak_from_this();
    RunLoop::main().performAfterDelay(
        0.1,
        [weak] {
            if (auto self = weak.lock(); self && self->_captureBlock)
                self->_captureBlock();
        },
        this);
}

void ESAutoTimer::tick(Sequence& s) {
    // The clock stands still while a picture is outstanding.
    if (_captured)
        s.elapsed += 50;
    const int32_t d0 = _initialDelay, d1 = _interPictureDelay;
    // Even steps announce picture step / 2 (after the previous one has arrived), odd steps count
    // down to it; the step after the last picture says the set is complete.
    const int lastStep = 2 * (subjectPictures_ + 1);
    if (s.step == 0) {
        _soundFinished = true;
        playSound(announcementFor(0, subjectPictures_), true);
        s.step = 1;
    } else if (s.step == lastStep) {
        if (!_captured)
            return;
        // Without its timer the sequence gets no more ticks, and isRunning() turns false.
        destroyTimer();
        playSound("operationFinished", true);
        s.step = 0;
    } else if (s.step % 2 == 0) {
        if (!_captured)
            return;
        // Sets the clock to the moment the previous picture was due, so each later countdown has
        // its full length however long that picture took. With delays of 5000 and 3000, step 2
        // sets 5000 and step 3 starts from 5000 + 3000 - 5000 = 3000; step 4 sets 8000 and step 5
        // starts from 3000 again.
        s.elapsed = d0 + (s.step / 2 - 1) * d1;
        _soundFinished = true;
        playSound(announcementFor(s.step / 2, subjectPictures_), true);
        ++s.step;
    } else if (s.step < lastStep) {
        const int32_t remaining = d0 + (s.step / 2) * d1 - s.elapsed;
        handleExpirationTime(remaining);
        if (remaining <= 0) {
            takePicture();
            ++s.step;
        }
    }
}

// Unmuted, each new second is shown once and spoken if it is one to five. Muted, the torch flashes
// for each new second down to two, then stays lit through the last one until takePicture() turns
// it off.
void ESAutoTimer::handleExpirationTime(int32_t ms) {
    const int s = secondsToAnnounce(ms);
    if (!_isMuted) {
        if (s != lastSecondHandled) {
            if (_timerBlock)
                _timerBlock(s);
            if (s >= 1 && s <= 5)
                playSound(kCountWords[s - 1], false);
        }
    } else if (s >= 2) {
        // The next tick within the same second ends the flash: lit at 4050 ms, dark at 4000. When
        // a new countdown starts, the difference is negative and wraps to a huge unsigned value,
        // so an old flash does not suppress the first new one.
        if (s == lastSecondHandled || uint32_t(lastTorchTime - ms) < 301) {
            setTorch(false);
        } else {
            // Above five seconds only the display is updated.
            if (s <= 5)
                setTorch(true);
            lastTorchTime = ms;
            if (_timerBlock)
                _timerBlock(s);
        }
    } else if (s != lastSecondHandled) {
        setTorch(true);
        if (_timerBlock)
            _timerBlock(s);
    }
    lastSecondHandled = s;
}

}  // namespace nembrix
