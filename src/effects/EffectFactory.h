#pragma once

#include <memory>
#include <string>

#include "effects/ESEffect.h"

namespace nembrix {

// A new effect with its starting parameters, by stored name; nullptr for a name outside the
// catalogue or a look whose table cannot be loaded (with a log line). The mosaic gets the tile set
// "squares.png" with colour multiplication off.
std::unique_ptr<ESEffect> createEffectByName(const std::string& storedName);

// Sets the one parameter the user's value drives, by the catalogue's value column; effects that
// ignore the value are left alone. A value that is not a finite number is ignored with a log line.
void applyEffectValue(ESEffect& effect, float value);

// Posterize's level count from a value: rounded to the nearest integer (halves away from zero)
// and taken as an unsigned integer, saturating at 0 and at the largest count.
uint32_t posterizeLevelsForValue(float value);

}  // namespace nembrix
