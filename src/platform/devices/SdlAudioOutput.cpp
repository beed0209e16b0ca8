#include "platform/devices/SdlAudioOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

#include "common/Log.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {
// The mixer's callback carries no user data; one output is open at a time.
SdlAudioOutput* openOutput = nullptr;

// While it lives, stderr goes nowhere: the sound libraries under SDL print their own lines there
// when a machine has no sound card, which the user cannot act on. Why opening failed goes to the
// log instead.
class SilencedStandardError {
  public:
    SilencedStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) {
            ::dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            ::close(nowhere);
        }
    }
    ~SilencedStandardError() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    SilencedStandardError(const SilencedStandardError&) = delete;
    SilencedStandardError& operator=(const SilencedStandardError&) = delete;

  private:
    int saved_;
};

}  // namespace

bool SdlAudioOutput::open() {
    bool opened = false;
    {
        SilencedStandardError silenced;
        opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                 Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    }
    if (!opened) {
        ESLog("Cannot open the audio device: %s", Mix_GetError());
        return false;
    }
    Mix_AllocateChannels(16);
    openOutput = this;
    Mix_ChannelFinished(&SdlAudioOutput::channelFinished);
    open_ = true;
    return true;
}

SdlAudioOutput::~SdlAudioOutput() {
    if (!open_)
        return;
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    for (auto& [channel, playing] : channels_)
        Mix_FreeChunk(playing.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    openOutput = nullptr;
}

uint64_t SdlAudioOutput::play(const std::string& path, float volume, bool systemSound,
                              Completion completion) {
    const uint64_t id = [&] {
        std::lock_guard lock(mutex_);
        return nextId_++;
    }();
    if (systemSound && silentSwitch()) {
        completeSilenced(std::move(completion));
        return id;
    }
    Mix_Chunk* chunk = open_ ? Mix_LoadWAV(path.c_str()) : nullptr;
    if (!chunk) {
        std::string error = open_ ? Mix_GetError() : "no audio device";
        RunLoop::main().dispatchAsync([completion = std::move(completion), error] {
            completion({true, error});
        });
        return id;
    }
    Mix_VolumeChunk(chunk, int(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    // The mixer calls channelFinished holding its audio lock and then takes mutex_; taking the
    // audio lock first here keeps that order, and the channel is registered before it can end.
    SDL_LockAudio();
    int channel;
    {
        std::lock_guard lock(mutex_);
        channel = Mix_PlayChannel(-1, chunk, 0);
        if (channel >= 0)
            channels_[channel] = {id, chunk, std::move(completion)};
    }
    SDL_UnlockAudio();
    if (channel < 0) {
        Mix_FreeChunk(chunk);
        RunLoop::main().dispatchAsync([completion = std::move(completion)] { completion({}); });
    }
    return id;
}

void SdlAudioOutput::stop(uint64_t id) {
    int channel = -1;
    {
        std::lock_guard lock(mutex_);
        for (auto& [c, playing] : channels_)
            if (playing.id == id) {
                channel = c;
                playing.completion = nullptr;  // a stopped sound reports nothing
            }
    }
    if (channel >= 0)
        Mix_HaltChannel(channel);
}

void SdlAudioOutput::channelFinished(int channel) {
    if (openOutput)
        openOutput->finish(channel, true);
}

void SdlAudioOutput::finish(int channel, bool report) {
    Playing playing;
    {
        std::lock_guard lock(mutex_);
        auto it = channels_.find(channel);
        if (it == channels_.end())
            return;
        playing = std::move(it->second);
        channels_.erase(it);
    }
    // The chunk is freed on the main thread, after the mixer has let go of the channel.
    RunLoop::main().dispatchAsync([playing = std::move(playing), report] {
        Mix_FreeChunk(playing.chunk);
        if (report && playing.completion)
            playing.completion({});
    });
}

}  // namespace nembrix
