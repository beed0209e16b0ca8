#pragma once

#include <string>

namespace nembrix {

class Settings;

// How many times the subject appears in a photo taken from now on: the capture settings'
// "Appearances", two to five, kept in the user settings under "appearances" (two when unset or
// unreadable, clamped when out of range).
int savedAppearanceCount(const Settings& settings);
// False when the settings could not be saved.
bool saveAppearanceCount(Settings& settings, int count);

// The step bubble's text once `taken` of `appearances` subject pictures are stored (the
// background comes after the last): "Step 1\nTake first picture of object" ..
// "Step 5\nTake fifth picture of object", then "Step N+1\nTake picture of background".
std::string captureStepText(int taken, int appearances);

}  // namespace nembrix
