#pragma once

#include <memory>
#include <string>

#include "platform/Label.h"

namespace nembrix {

// A short confirmation ("Saved") over the upper middle of `parent` (clear of the bubbles below):
// it fades in, stays `seconds`, fades out and goes. It takes no touches, so it never stands
// between a finger and the screen. Returns the shown label (for tests).
std::shared_ptr<Label> showToast(View& parent, const std::string& text, double seconds = 1.5);

}  // namespace nembrix
