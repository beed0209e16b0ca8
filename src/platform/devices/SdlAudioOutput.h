#pragma once

#include <map>
#include <mutex>

#include "platform/devices/Audio.h"

struct Mix_Chunk;

namespace nembrix {

// The desktop's speaker through SDL2_mixer: every sound is decoded whole (MP3, AIFF, WAV) and
// played on a channel of its own; the mixer's end-of-channel callback is handed to the main run
// loop. The desktop has no silent switch of its own: silentSwitch() is what the window's M key
// sets.
class SdlAudioOutput : public AudioOutput {
  public:
    // False (with a log line) when no audio device can be opened.
    bool open();
    ~SdlAudioOutput() override;

    uint64_t play(const std::string& path, float volume, bool systemSound,
                  Completion completion) override;
    void stop(uint64_t id) override;

  private:
    struct Playing {
        uint64_t id;
        Mix_Chunk* chunk;
        Completion completion;
    };
    static void channelFinished(int channel);
    void finish(int channel, bool report);

    bool open_ = false;
    std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::map<int, Playing> channels_;
};

}  // namespace nembrix
