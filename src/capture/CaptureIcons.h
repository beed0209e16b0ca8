#pragma once

#include "platform/Color.h"
#include "platform/Image.h"

namespace nembrix {

// The capture screen's button symbols, drawn as vector shapes (26 x 26 points at scale 2). They
// turn with the device, which words on wide buttons could not do without leaving their buttons.
enum class CaptureIcon {
    Gallery,
    Timer,
    Shutter,
    Stop,
    Finish,
    Skip,
    FlashOff,
    FlashOn,
    FlashAuto
};

ImagePtr captureIcon(CaptureIcon icon, const Color& colour);

}  // namespace nembrix
