#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nembrix {

// One element of an effect file: an effect's stored name and the user's value before mapping.
struct EffectFileEntry {
    std::string name;
    float value = 0.0f;
};

// The usable leading elements of an effect file's text (a JSON array of objects with "name" and
// "value"). Text that is not JSON or not an array gives none. The walk stops at the first element
// that is not an object, lacks "name" or "value", names no effect of the catalogue, or whose
// value is not a number that fits a finite 32-bit float.
std::vector<EffectFileEntry> parseEffectFile(std::string_view text);

// Pretty-printed JSON array, one object per entry, as UTF-8 text.
std::string serializeEffectFile(const std::vector<EffectFileEntry>& entries);

}  // namespace nembrix
