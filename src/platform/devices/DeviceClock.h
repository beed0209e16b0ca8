#pragma once

#include <cstdint>

namespace nembrix {

// The millisecond clock of timing decisions made on the main loop (how long a sound took, how
// long the device has been calm): wall-clock milliseconds truncated to 32 bits on the real clock,
// the virtual clock's milliseconds on a virtual one, so tests decide the same way as the device.
uint32_t mainLoopTimeInMs();

}  // namespace nembrix
