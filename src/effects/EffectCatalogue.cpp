/*
 * Holds the fixed tables that tie an integer effect code to its display name, its stored name, and
 * the meaning and slider range of the user's value. Each code from 0 to 85 has a display name,
 * fewer have a catalogue entry, and the picker list is a smaller selection in its own order.
 * Lookups by code scan the table, while lookups by stored name use a map built on first use.
 * Callers get pointers and spans into static storage, so nothing returned needs freeing.
 */
#include "effects/EffectCatalogue.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace nembrix {

namespace {

// The position is the code, so an insertion in the middle would shift the names of the later
// codes. A surplus name fails to compile, but a missing one leaves a null pointer at the end.
// Names are not unique: 30 and 32 share one, as do 51 and 52, and 55 and 56, so a display name
// cannot lead back to a code.
constexpr std::array<const char*, kEffectTypeLast + 1> kDisplayNames = {
    "No effect",                 // 0
    "Saturation",                // 1
    "Contrast",                  // 2
    "Brightness",                // 3
    "Levels",                    // 4
    "Exposure",                  // 5
    "RGB",                       // 6
    "Hue",                       // 7
    "White Balance",             // 8
    "Monochrome",                // 9
    "False Color",               // 10
    "Sharpen",                   // 11
    "Unsharp Mask",              // 12
    "Transform (2-D)",           // 13
    "Transform (3-D)",           // 14
    "Crop",                      // 15
    "Gamma",                     // 16
    "Tone curve",                // 17
    "Highlights and Shadows",    // 18
    "Haze",                      // 19
    "Sepia Tone",                // 20
    "Amatorka",                  // 21
    "Miss Etikate",              // 22
    "Soft Elegance",             // 23
    "Color Invert",              // 24
    "Grayscale",                 // 25
    "Histogram",                 // 26
    "Luminance Threshold",       // 27
    "Adaptive Threshold",        // 28
    "Avg. Lum. Threshold",       // 29
    "Pixellate",                 // 30
    "Polar Pixellate",           // 31
    "Pixellate",                 // 32
    "Polka Dot",                 // 33
    "Halftone",                  // 34
    "Crosshatch",                // 35
    "Sobel Edge Detection",      // 36
    "Prewitt Edge Detection",    // 37
    "Canny Edge Detection",      // 38
    "Threshold Edge Detection",  // 39
    "XY Derivative",             // 40
    "Line Detection",            // 41
    "Sketch",                    // 42
    "Threshold Sketch",          // 43
    "Toon",                      // 44
    "Smooth Toon",               // 45
    "Tilt Shift",                // 46
    "CGA Colorspace",            // 47
    "Posterize",                 // 48
    "3x3 Convolution",           // 49
    "Emboss",                    // 50
    "Kuwahara",                  // 51
    "Kuwahara",                  // 52
    "Vignette",                  // 53
    "Gaussian Blur",             // 54
    "Selective Blur",            // 55
    "Selective Blur",            // 56
    "Fast Blur",                 // 57
    "Box Blur",                  // 58
    "Median",                    // 59
    "Bilateral Blur",            // 60
    "Motion Blur",               // 61
    "Zoom Blur",                 // 62
    "Swirl",                     // 63
    "Bulge",                     // 64
    "Pinch",                     // 65
    "Sphere Refraction",         // 66
    "Glass Sphere",              // 67
    "Stretch",                   // 68
    "Dilation",                  // 69
    "Erosion",                   // 70
    "Opening",                   // 71
    "Closing",                   // 72
    "Perlin Noise",              // 73
    "Mosaic",                    // 74
    "Local Binary Pattern",      // 75
    "Warm",                      // 76
    "Filter1",                   // 77
    "High key",                  // 78
    "Infrared",                  // 79
    "Very cool",                 // 80
    "Cool",                      // 81
    "Vibrant",                   // 82
    "Sunset",                    // 83
    "Bleach",                    // 84
    "Teal",                      // 85
};

using M = EffectValueMapping;

// The last three columns are slider minimum, maximum and default, left at 0 where there is no
// slider. Code 73 has a mapping but no slider, so a value can still reach it. Code 25 is displayed
// as Grayscale but stored as SaturationEffect, with a mapping that inverts the value. The array
// size must match the rows: with too few, the rest are zeroed entries whose null stored name
// nameMap cannot turn into a key.
constexpr std::array<EffectCatalogueEntry, 28> kCatalogue = {{
    {0, "PassThroughEffect", M::Ignored, false, 0, 0, 0},
    {19, "HazeEffect", M::HazeDistance, true, -0.2f, 0.2f, 0.2f},
    {20, "SepiaEffect", M::SepiaIntensity, true, 0.0f, 1.0f, 1.0f},
    {21, "AmatorkaEffect", M::Ignored, false, 0, 0, 0},
    {22, "MissEtikateEffect", M::Ignored, false, 0, 0, 0},
    {23, "SoftEleganceEffect", M::Ignored, false, 0, 0, 0},
    {24, "ColorInvertEffect", M::Ignored, false, 0, 0, 0},
    {25, "SaturationEffect", M::SaturationOneMinusValue, true, 0.0f, 1.0f, 1.0f},
    {30, "PixellateEffect", M::CellWidth, true, 0.0f, 0.05f, 0.01f},
    {33, "PolkaDotEffect", M::CellWidth, true, 0.0f, 0.1f, 0.02f},
    {34, "HalftoneEffect", M::CellWidth, true, 0.0f, 0.05f, 0.01f},
    {42, "SketchEffect", M::Ignored, false, 0, 0, 0},
    {44, "ToonEffect", M::Ignored, false, 0, 0, 0},
    {48, "PosterizeEffect", M::PosterizeLevels, true, 1.0f, 20.0f, 10.0f},
    {52, "KuwaharaRadius3Effect", M::Ignored, false, 0, 0, 0},
    {53, "VignetteEffect", M::VignetteEnd, true, 0.5f, 0.9f, 0.75f},
    {73, "PerlinNoiseEffect", M::NoiseScale, false, 0, 0, 0},
    {74, "MosaicEffect", M::DisplayTileSize, true, 0.002f, 0.05f, 0.025f},
    {76, "ESLookWarm", M::Ignored, false, 0, 0, 0},
    {77, "ESLookFilter1", M::Ignored, false, 0, 0, 0},
    {78, "ESLookHighKey", M::Ignored, false, 0, 0, 0},
    {79, "ESLookInfrared", M::Ignored, false, 0, 0, 0},
    {80, "ESLookVeryCool", M::Ignored, false, 0, 0, 0},
    {81, "ESLookCool", M::Ignored, false, 0, 0, 0},
    {82, "ESLookVibrant", M::Ignored, false, 0, 0, 0},
    {83, "ESLookSunset", M::Ignored, false, 0, 0, 0},
    {84, "ESLookBleach", M::Ignored, false, 0, 0, 0},
    {85, "ESLookTeal", M::Ignored, false, 0, 0, 0},
}};

// Every code here has a row in kCatalogue; 73, 74, 77 and 80 can be looked up there but are not
// offered. An array size larger than the list would pad it with extra entries for code 0.
constexpr std::array<EffectType, 24> kOffered = {0,  21, 22, 82, 85, 23, 83, 76, 81, 19, 20, 84,
                                                 25, 78, 79, 24, 30, 33, 34, 42, 44, 48, 53, 52};

// Built once on first use (thread-safe static) and only read afterwards.
const std::unordered_map<std::string_view, const EffectCatalogueEntry*>& nameMap() {
    static const auto map = [] {
        std::unordered_map<std::string_view, const EffectCatalogueEntry*> built;
        for (const auto& entry : kCatalogue) {
            // Keys view the string literals and values point into kCatalogue; both last as long as
            // the program. emplace keeps the first entry for a repeated name, so stored names must
            // stay unique for each entry to be reachable.
            built.emplace(entry.storedName, &entry);
        }
        return built;
    }();
    return map;
}

}  // namespace

const char* effectDisplayName(EffectType code) {
    // Tested before the cast, as a negative code would become a huge index. A name does not mean
    // the effect can be built: code 1 yields Saturation, yet catalogueEntryForCode(1) is null.
    if (code < 0 || code > kEffectTypeLast) {
        return "Default";
    }
    return kDisplayNames[static_cast<size_t>(code)];
}

std::span<const EffectCatalogueEntry> effectCatalogue() {
    return kCatalogue;
}

const EffectCatalogueEntry* catalogueEntryForCode(EffectType code) {
    for (const auto& entry : kCatalogue) {
        if (entry.code == code) {
            return &entry;
        }
    }
    return nullptr;
}

const EffectCatalogueEntry* catalogueEntryForStoredName(const std::string& storedName) {
    const auto& map = nameMap();
    // The match is exact, including case. The caller's string serves just for the search, so the
    // returned pointer does not depend on its lifetime.
    const auto found = map.find(storedName);
    return found == map.end() ? nullptr : found->second;
}

std::span<const EffectType> offeredEffects() {
    return kOffered;
}

}  // namespace nembrix
