#pragma once

#include <functional>
#include <map>

namespace nembrix {

// The audio session's hardware output volume with its property listener, and the music player's
// volume (the one level an application may set). Setting the music volume changes the output
// volume, and listeners hear every change, a hardware button press or a set level alike, on the
// main run loop (as the platform reports them).
//
// The hardware buttons: tests call pressVolumeButton(); on the desktop the window's Page Up and
// Page Down keys do (see SdlWindowBackend). Each press moves the level by one step of 1/16.
class AudioSession {
  public:
    using Listener = std::function<void(float volume)>;
    static constexpr float kButtonStep = 1.0f / 16;

    static AudioSession& shared();
    // Back to a fresh session at `volume` without listeners (tests).
    void reset(float volume = 0.5f);

    void initialize() { initialized_ = true; }
    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    // Returns an id for removeVolumeListener.
    int addVolumeListener(Listener listener);
    void removeVolumeListener(int id);
    size_t listenerCount() const { return listeners_.size(); }

    float outputVolume() const { return volume_; }
    float musicPlayerVolume() const { return volume_; }
    void setMusicPlayerVolume(float volume);

    // +1 volume up, -1 volume down.
    void pressVolumeButton(int direction);

  private:
    void change(float volume);

    float volume_ = 0.5f;
    bool initialized_ = false, active_ = false;
    int nextId_ = 1;
    std::map<int, Listener> listeners_;
};

}  // namespace nembrix
