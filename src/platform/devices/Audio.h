#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nembrix {

// How one playback ended: played to its end, or the file could not be decoded.
struct PlaybackEnd {
    bool decodeError = false;
    std::string error;
};

// The speaker. play() starts a sound file and later reports its end once on the main run loop,
// unless it is stopped first (a stopped sound reports nothing). System sounds obey the silent
// switch: while it is on they play nothing and end at once.
class AudioOutput {
  public:
    using Completion = std::function<void(const PlaybackEnd&)>;

    virtual ~AudioOutput() = default;
    // The process-wide output; a scripted one until the desktop installs its speaker.
    static std::shared_ptr<AudioOutput> shared();
    static void setShared(std::shared_ptr<AudioOutput> output);

    // A playback id, never 0.
    virtual uint64_t play(const std::string& path, float volume, bool systemSound,
                          Completion completion) = 0;
    virtual void stop(uint64_t id) = 0;

    bool silentSwitch() const { return silent_; }
    void setSilentSwitch(bool silent) { silent_ = silent; }

  protected:
    // Reports a system sound silenced by the switch: it ends on the next turn of the loop.
    void completeSilenced(Completion completion);

  private:
    bool silent_ = false;
};

// A speaker for tests on the virtual clock: a file plays for a fixed time (setDuration), then
// ends; a file that does not start like an MP3, AIFF or WAV file ends with a decode error at once.
// Every start is recorded.
class ScriptedAudioOutput : public AudioOutput {
  public:
    struct Played {
        std::string path;
        float volume;
        bool systemSound;
        double startTime;
    };

    void setDuration(double seconds) { duration_ = seconds; }
    uint64_t play(const std::string& path, float volume, bool systemSound,
                  Completion completion) override;
    void stop(uint64_t id) override;
    std::vector<Played> played() const;
    // File names (without folder and extension) in the order they started.
    std::vector<std::string> playedNames() const;
    void clearPlayed();
    bool isPlaying(uint64_t id) const;

  private:
    mutable std::mutex mutex_;
    double duration_ = 0.5;
    uint64_t nextId_ = 1;
    std::vector<Played> played_;
    std::map<uint64_t, bool> active_;
};

// Plays one sound file (the file audio player): volume, prepare, play, stop, and the end reported
// to its handlers on the main run loop.
class AudioPlayer {
  public:
    // Null when the file does not exist.
    static std::shared_ptr<AudioPlayer> create(const std::string& path);
    explicit AudioPlayer(std::string path) : path_(std::move(path)) {}
    ~AudioPlayer();

    void setVolume(float volume) { volume_ = volume; }
    float volume() const { return volume_; }
    bool prepareToPlay() { return true; }
    bool play();
    void stop();
    bool isPlaying() const { return playing_ != 0; }
    const std::string& path() const { return path_; }

    // The delegate: end of playback, decode failure.
    std::function<void(AudioPlayer&, bool successfully)> didFinishPlaying;
    std::function<void(AudioPlayer&, const std::string& error)> decodeErrorDidOccur;

  private:
    std::string path_;
    float volume_ = 1;
    uint64_t playing_ = 0;
    // Lets a completion that arrives after this player is gone do nothing.
    std::shared_ptr<AudioPlayer*> self_ = std::make_shared<AudioPlayer*>(this);
};

// A short system sound with completion callbacks (which run on the main run loop).
class SystemSound {
  public:
    explicit SystemSound(std::string path) : path_(std::move(path)) {}
    void addCompletion(std::function<void()> completion) { completion_ = std::move(completion); }
    void removeCompletion() { completion_ = nullptr; }
    void play();

  private:
    std::string path_;
    std::function<void()> completion_;
};

}  // namespace nembrix
