/*
 * Keeps the process-wide speaker and provides a scripted one that plays nothing, but records
 * starts and schedules their ends on the main run loop. Players and system sounds go through the
 * shared output: play() hands back an id, and the completion runs later. An id stays in the active
 * set until its sound ends or is stopped, and whichever removes it first decides whether the
 * completion runs.
 */
#include "platform/devices/Audio.h"

#include <cstring>
#include <fstream>

#include "common/Paths.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {
std::mutex sharedMutex;
std::shared_ptr<AudioOutput> sharedOutput;

// The first bytes of the formats our sounds come in.
bool looksDecodable(const std::string& path) {
    // A file shorter than 12 bytes fails the read and counts as undecodable, whatever it starts
    // with.
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head))
        return false;
    // Plain char may be signed, so 0xFF could compare as -1 without this cast.
    const auto byte = [&](int i) { return uint8_t(head[i]); };
    return std::memcmp(head, "ID3", 3) == 0 ||               // MP3 with a tag
           (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) ||  // MP3 frame
           (std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "AIF", 3) == 0) ||
           (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0);
}
}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedOutput)
        sharedOutput = std::make_shared<ScriptedAudioOutput>();
    return sharedOutput;
}

void AudioOutput::setShared(std::shared_ptr<AudioOutput> output) {
    std::lock_guard lock(sharedMutex);
    sharedOutput = std::move(output);
}

void AudioOutput::completeSilenced(Completion completion) {
    RunLoop::main().dispatchAsync([completion = std::move(completion)] { completion({}); });
}

uint64_t ScriptedAudioOutput::play(const std::string& path, float volume, bool systemSound,
                                   Completion completion) {
    uint64_t id;
    {
        // The id becomes active before its end is scheduled. A silenced system sound gets an id
        // too, but no record in played_.
        std::lock_guard lock(mutex_);
        id = nextId_++;
        if (!(systemSound && silentSwitch()))
            played_.push_back({path, volume, systemSound, RunLoop::main().now()});
        active_[id] = true;
    }
    // Stopping only erases the id; the scheduled end still fires, finds nothing to erase and
    // reports nothing. The completion runs after the lock is released, so it may call play() or
    // stop() on this output without deadlock.
    auto finish = [this, id, completion = std::move(completion)](PlaybackEnd end) {
        {
            std::lock_guard lock(mutex_);
            if (!active_.erase(id))
                return;  // stopped
        }
        completion(end);
    };
    if (systemSound && silentSwitch()) {
        completeSilenced([finish](const PlaybackEnd& end) { finish(end); });
    } else if (!looksDecodable(path)) {
        // Even an immediate failure is dispatched, so the caller holds the id before its
        // completion runs.
        RunLoop::main().dispatchAsync([finish, path] { finish({true, "cannot decode " + path}); });
    } else {
        RunLoop::main().performAfterDelay(duration_, [finish] { finish({}); });
    }
    return id;
}

void ScriptedAudioOutput::stop(uint64_t id) {
    std::lock_guard lock(mutex_);
    active_.erase(id);
}

bool ScriptedAudioOutput::isPlaying(uint64_t id) const {
    std::lock_guard lock(mutex_);
    return active_.count(id) != 0;
}

std::vector<ScriptedAudioOutput::Played> ScriptedAudioOutput::played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

std::vector<std::string> ScriptedAudioOutput::playedNames() const {
    std::vector<std::string> names;
    // "sounds/click.wav" gives "click". Without a slash, npos + 1 wraps to 0 and the whole path is
    // kept; the cut is at the first dot, so "a.b.wav" gives "a".
    for (const auto& p : played()) {
        std::string name = p.path.substr(p.path.find_last_of('/') + 1);
        names.push_back(name.substr(0, name.find('.')));
    }
    return names;
}

void ScriptedAudioOutput::clearPlayed() {
    std::lock_guard lock(mutex_);
    played_.clear();
}

std::shared_ptr<AudioPlayer> AudioPlayer::create(const std::string& path) {
    if (!fileExists(path))
        return nullptr;
    return std::make_shared<AudioPlayer>(path);
}

AudioPlayer::~AudioPlayer() {
    stop();
}

bool AudioPlayer::play() {
    // A restart drops the earlier playback, whose end is then not reported.
    stop();
    std::weak_ptr<AudioPlayer*> self = self_;
    playing_ = AudioOutput::shared()->play(path_, volume_, false, [self](const PlaybackEnd& end) {
        auto alive = self.lock();
        if (!alive)
            return;
        AudioPlayer& player = **alive;
        // Cleared before the handlers run, so one that calls play() again keeps its new id.
        player.playing_ = 0;
        if (end.decodeError) {
            if (player.decodeErrorDidOccur)
                player.decodeErrorDidOccur(player, end.error);
        } else if (player.didFinishPlaying) {
            player.didFinishPlaying(player, true);
        }
    });
    return playing_ != 0;
}

void AudioPlayer::stop() {
    if (playing_)
        AudioOutput::shared()->stop(playing_);
    playing_ = 0;
}

void SystemSound::play() {
    // The copy lets a started sound keep its completion after removeCompletion() or this object's
    // destruction.
    auto completion = completion_;
    AudioOutput::shared()->play(path_, 1, true, [completion](const PlaybackEnd&) {
        if (completion)
            completion();
    });
}

}  // namespace nembrix
