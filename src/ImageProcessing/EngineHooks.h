#pragma once

#include <string>

namespace nembrix {

// Whoever waits for a processing run: the processing screen, the editor, the command line's
// progress bar. Called on the engine's thread; delivering the value elsewhere is the receiver's
// business.
class ProgressReceiver {
  public:
    virtual ~ProgressReceiver() = default;
    virtual void updateProgressFromEngine(float fraction) = 0;
};

// Logs the fraction (0..1) and passes it to the receiver when there is one.
void updateProgress(ProgressReceiver* receiver, float fraction);

// The hardware model string: the "hardwareModel" setting when set, else uname's machine field.
std::string hardwareModel();

// True for the models that analyse at the higher resolution (the fast ones of
// common/DeviceModels.h); logs the answer.
bool isFastDevice(const std::string& model);
bool isFastDevice();

}  // namespace nembrix
