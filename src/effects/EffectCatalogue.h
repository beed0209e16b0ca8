#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nembrix {

// Integer code of an effect, 0 to 85; each has a display name.
using EffectType = int32_t;

constexpr EffectType kEffectTypeNone = 0;
constexpr EffectType kEffectTypeLast = 85;

// What the user's value sets on an effect.
enum class EffectValueMapping {
    Ignored,
    HazeDistance,
    SepiaIntensity,
    SaturationOneMinusValue,
    CellWidth,
    PosterizeLevels,
    VignetteEnd,
    NoiseScale,
    DisplayTileSize,
};

// One buildable effect.
struct EffectCatalogueEntry {
    EffectType code;
    const char* storedName;
    EffectValueMapping mapping;
    bool hasSlider;
    float sliderMin;
    float sliderMax;
    float sliderDefault;
};

// Display name of any code; "Default" outside 0..85.
const char* effectDisplayName(EffectType code);

// The buildable effects in code order (28 of them).
std::span<const EffectCatalogueEntry> effectCatalogue();

// Entry by code or by stored name; nullptr for codes or names that build nothing.
const EffectCatalogueEntry* catalogueEntryForCode(EffectType code);
const EffectCatalogueEntry* catalogueEntryForStoredName(const std::string& storedName);

// The effects the picker offers, in its order (24 codes).
std::span<const EffectType> offeredEffects();

}  // namespace nembrix
