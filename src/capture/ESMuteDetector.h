#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace nembrix {

class ESMuteDetectorDelegate {
  public:
    virtual ~ESMuteDetectorDelegate() = default;
    virtual void isMuted(bool muted) = 0;
};

// Finds out whether the silent switch is on: a system sound that the switch silences ends almost
// at once, so the short "detection" sound ending within 80 ms means silent. The answer reaches
// the delegate on the main run loop, some time after detectMuteSwitch().
class ESMuteDetector {
  public:
    static ESMuteDetector& sharedInstance();

    void setDelegate(std::shared_ptr<ESMuteDetectorDelegate> delegate);
    std::shared_ptr<ESMuteDetectorDelegate> delegate() const;

    void detectMuteSwitch();
    void playbackComplete();

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<ESMuteDetectorDelegate> delegate_;
    uint32_t _playbackStartTime = 0;
};

}  // namespace nembrix
