#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/ESMuteDetector.h"

namespace nembrix {

class AudioPlayer;
class Timer;

// The timer mode's sequence: announces each picture of the set (the subject pictures, then the
// background), counts down aloud and on screen (by torch flashes instead when the silent switch is
// on), takes the picture, waits until it has arrived, and goes on with the next. Everything runs
// on the main run loop; the sequence ticks every 50 ms.
//
// Steps, with P pictures in all (three for two subject pictures): 0 announce the first picture,
// 1 count down and take it, 2 wait for it and announce the second, 3 count down and take it, ...,
// 2P - 2 wait and announce the background, 2P - 1 count down and take it, 2P wait for it, say it
// is finished and stop.
class ESAutoTimer : public ESMuteDetectorDelegate,
                    public std::enable_shared_from_this<ESAutoTimer> {
  public:
    using CaptureBlock = std::function<void()>;
    using TimerBlock = std::function<void(int seconds)>;

    static std::shared_ptr<ESAutoTimer> create() { return std::make_shared<ESAutoTimer>(); }
    ESAutoTimer() = default;
    ~ESAutoTimer() override;

    int32_t initialDelay() const { return _initialDelay; }
    void setInitialDelay(int32_t ms) { _initialDelay = ms; }
    int32_t interPictureDelay() const { return _interPictureDelay; }
    void setInterPictureDelay(int32_t ms) { _interPictureDelay = ms; }
    // Subject pictures the next sequence takes before the background (2..5).
    int subjectPictures() const { return subjectPictures_; }
    void setSubjectPictures(int count);
    // The announcement of picture `index` (0-based) of a sequence of `subjects` subject pictures
    // and the background: "firstPicture" .. "fifthPicture", then "backgroundPicture".
    static std::string announcementFor(int index, int subjects);

    // Starts a sequence 0.3 s from now (a running one stops first) and asks whether the switch
    // is on silent meanwhile.
    void startCaptureWithBlock(CaptureBlock captureBlock, TimerBlock timerBlock);
    void stop();
    bool isRunning() const { return _timer != nullptr; }
    // The capture screen reports that the requested picture has arrived.
    void imageCaptured();
    void isMuted(bool muted) override;
    bool muted() const { return _isMuted; }

    // Remaining milliseconds to the whole second announced: a second counts once 100 ms of it
    // have passed (4100 -> 5, 4050 -> 4, 50 -> 0).
    static int secondsToAnnounce(int32_t remainingMs);

    // The seconds and torch time the announcements remember across sequences (tests start over).
    static void resetAnnouncementMemory();

  private:
    struct Sequence {
        int32_t elapsed = 0;
        int step = 0;
    };
    void startCaptureInternal();
    void initTimer();
    void tick(Sequence& sequence);
    void destroyTimer();
    void destroyPlayer();
    void playSound(const std::string& name, bool waitForFinish);
    void takePicture();
    void handleExpirationTime(int32_t remainingMs);
    static void setTorch(bool on);

    int32_t _initialDelay = 0;
    int32_t _interPictureDelay = 0;
    int subjectPictures_ = 2;
    std::shared_ptr<Timer> _timer, _firstTick;
    bool _isMuted = false;
    bool _waitForFinish = false;
    bool _soundFinished = true;
    bool _captured = true;
    std::shared_ptr<AudioPlayer> _player;
    TimerBlock _timerBlock;
    CaptureBlock _captureBlock;
};

}  // namespace nembrix
