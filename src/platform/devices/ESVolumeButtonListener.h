#pragma once

#include <atomic>
#include <functional>

namespace nembrix {

// The hardware volume buttons as a shutter. Any change of the output volume away from a remembered
// level counts as a press; the level is put back at once (the listener is off for 0.1 s meanwhile,
// so the reset is not taken for a press) and the front screen's action runs. At the loudest or
// quietest level the level is first moved just inside, so both buttons change it; leaving the
// application puts the user's level back.
//
// The desktop has no volume indicator to suppress, so no hidden volume view is placed.
class ESVolumeButtonListener {
  public:
    static ESVolumeButtonListener& instance();
    ESVolumeButtonListener() = default;
    ~ESVolumeButtonListener();
    ESVolumeButtonListener(const ESVolumeButtonListener&) = delete;
    ESVolumeButtonListener& operator=(const ESVolumeButtonListener&) = delete;

    // First call only: starts listening.
    void initialize();
    float launchVolume() const { return launchVolume_; }
    void setOnChangeBlock(std::function<void()> block) { onChangeBlock_ = std::move(block); }
    const std::function<void()>& onChangeBlock() const { return onChangeBlock_; }
    bool isArmed() const { return listenerId_ != 0; }

    // Application notifications (observed after initialize()).
    void applicationWentAway();
    void applicationCameBack();

  private:
    void doInit();
    void readLaunchVolume();
    void volumeChanged();
    void setVolumeListenerCallback();
    void removeVolumeListenerCallback();
    void restoreOriginalVolumeLevels();

    std::atomic<float> launchVolume_{0};
    bool _hadToLowerVolume = false;
    bool _hadToRaiseVolume = false;
    bool _justEnteredForeground = false;
    bool _initialized = false;
    int listenerId_ = 0;
    std::function<void()> onChangeBlock_;
};

}  // namespace nembrix
