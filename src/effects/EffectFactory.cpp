/*
 * Builds effect objects from their stored names and later feeds the user's value into them. Both
 * directions go through the catalogue: its code picks the class to construct, and its mapping
 * picks the setter to call. Plain effects need nothing but their constructor, whereas the
 * lookup-table looks and the mosaic depend on picture resources and come back null when those fail
 * to load. Callers therefore have to check the result before passing it to applyEffectValue, which
 * takes a reference.
 */
#include "effects/EffectFactory.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "common/Log.h"
#include "common/Resources.h"
#include "effects/CellGridEffects.h"
#include "effects/ColourEffects.h"
#include "effects/EdgeEffects.h"
#include "effects/EffectCatalogue.h"
#include "effects/KuwaharaEffect.h"
#include "effects/LookEffects.h"
#include "effects/MosaicEffect.h"
#include "effects/PerlinNoiseEffect.h"
#include "imageio/PngCodec.h"

namespace nembrix {

namespace {

constexpr const char* kTileSetName = "squares.png";

// The tile set is read once per process and shared by every mosaic.
std::shared_ptr<const cv::Mat> loadTileSet() {
    static std::mutex mutex;
    static std::shared_ptr<const cv::Mat> tileSet;
    // Held during the read as well, so that mosaics created at the same time on several threads
    // wait for one load instead of each reading the file.
    std::lock_guard<std::mutex> lock(mutex);
    if (!tileSet) {
        const std::string path = resourcePath(kTileSetName);
        const auto picture = readPngFile(path);
        if (!picture || picture->pixelWidth() < 8 || picture->pixelHeight() < 8) {
            ESLog("Tile set %s can't be loaded", path.c_str());
            noteMissingResource(kTileSetName);
            // tileSet stays null on this path, so the next call tries the file again.
            return nullptr;
        }
        tileSet = std::make_shared<const cv::Mat>(picture->CVMat());
    }
    return tileSet;
}

std::unique_ptr<ESEffect> createLook(const std::string& storedName) {
    if (storedName == "SoftEleganceEffect") {
        auto first = LookupTable::loadResource("lookup_soft_elegance_1.png");
        auto second = LookupTable::loadResource("lookup_soft_elegance_2.png");
        // This look is built from two tables, and one alone yields no effect.
        if (!first || !second) {
            return nullptr;
        }
        return std::make_unique<SoftEleganceEffect>(std::move(first), std::move(second));
    }
    const std::string file = lookupPictureForLook(storedName);
    if (file.empty()) {
        return nullptr;
    }
    auto table = LookupTable::loadResource(file);
    if (!table) {
        return nullptr;
    }
    return std::make_unique<LookupLookEffect>(storedName, std::move(table));
}

template <typename Effect>
Effect* as(ESEffect& effect) {
    // Casting a pointer gives null on a type mismatch instead of throwing, so applyEffectValue
    // leaves an effect of another class untouched.
    return dynamic_cast<Effect*>(&effect);
}

}  // namespace

std::unique_ptr<ESEffect> createEffectByName(const std::string& storedName) {
    const EffectCatalogueEntry* entry = catalogueEntryForStoredName(storedName);
    if (entry == nullptr) {
        return nullptr;
    }
    // Codes without a case, which are 21 to 23 and 76 to 85, go to createLook. A new catalogue
    // entry that is not a look needs its own case here, or it ends up there too.
    switch (entry->code) {
        case 0:
            return std::make_unique<PassThroughEffect>();
        case 19:
            return std::make_unique<HazeEffect>();
        case 20:
            return std::make_unique<SepiaEffect>();
        case 24:
            return std::make_unique<ColorInvertEffect>();
        case 25:
            return std::make_unique<SaturationEffect>();
        case 30:
            return std::make_unique<PixellateEffect>();
        case 33:
            return std::make_unique<PolkaDotEffect>();
        case 34:
            return std::make_unique<HalftoneEffect>();
        case 42:
            return std::make_unique<SketchEffect>();
        case 44:
            return std::make_unique<ToonEffect>();
        case 48:
            return std::make_unique<PosterizeEffect>();
        case 52:
            return std::make_unique<KuwaharaRadius3Effect>();
        case 53:
            return std::make_unique<VignetteEffect>();
        case 73:
            return std::make_unique<PerlinNoiseEffect>();
        case 74: {
            auto tileSet = loadTileSet();
            if (!tileSet) {
                // loadTileSet has already logged the failure.
                return nullptr;
            }
            auto mosaic = std::make_unique<MosaicEffect>(std::move(tileSet));
            mosaic->setColorOn(false);
            return mosaic;
        }
        default: {
            auto look = createLook(storedName);
            if (!look) {
                ESLog("Effect %s can't be built", storedName.c_str());
            }
            return look;
        }
    }
}

uint32_t posterizeLevelsForValue(float value) {
    const double rounded = std::round(static_cast<double>(value));
    // Written as a negation so that NaN also gives 0. Both bounds are tested before the cast,
    // because converting a double outside the range of uint32_t is undefined. A value of 2.5 gives
    // 3, while 0.4 and -3 give 0.
    if (!(rounded > 0.0)) {
        return 0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(rounded);
}

void applyEffectValue(ESEffect& effect, float value) {
    const EffectCatalogueEntry* entry = catalogueEntryForStoredName(effect.storedName());
    // The stored name the effect reports must match its catalogue row, or the value is dropped
    // silently. Effects that ignore the value leave before the finite check, so a NaN causes no
    // log line for them.
    if (entry == nullptr || entry->mapping == EffectValueMapping::Ignored) {
        return;
    }
    if (!std::isfinite(value)) {
        ESLog("Effect value ignored for %s: not a finite number", effect.storedName());
        return;
    }
    switch (entry->mapping) {
        case EffectValueMapping::HazeDistance:
            if (auto* haze = as<HazeEffect>(effect)) {
                haze->setDistance(value);
            }
            break;
        case EffectValueMapping::SepiaIntensity:
            if (auto* sepia = as<SepiaEffect>(effect)) {
                sepia->setIntensity(value);
            }
            break;
        case EffectValueMapping::SaturationOneMinusValue:
            if (auto* saturation = as<SaturationEffect>(effect)) {
                // The scale is inverted: 0.25 sets a saturation of 0.75, and the slider's default
                // of 1 sets 0.
                saturation->setSaturation(1.0f - value);
            }
            break;
        case EffectValueMapping::CellWidth:
            // Reached for codes 30, 33 and 34, which share this mapping but have different slider
            // ranges in the catalogue.
            if (auto* grid = as<CellGridEffect>(effect)) {
                grid->setCellWidth(value);
            }
            break;
        case EffectValueMapping::PosterizeLevels:
            if (auto* posterize = as<PosterizeEffect>(effect)) {
                posterize->setLevels(posterizeLevelsForValue(value));
            }
            break;
        case EffectValueMapping::VignetteEnd:
            if (auto* vignette = as<VignetteEffect>(effect)) {
                vignette->setVignetteEnd(value);
            }
            break;
        case EffectValueMapping::NoiseScale:
            if (auto* noise = as<PerlinNoiseEffect>(effect)) {
                noise->setScale(value);
            }
            break;
        case EffectValueMapping::DisplayTileSize:
            if (auto* mosaic = as<MosaicEffect>(effect)) {
                mosaic->setDisplayTileSize(value, value);
            }
            break;
        // Already handled by the early return; listing it lets the switch name each mapping
        // without a default.
        case EffectValueMapping::Ignored:
            break;
    }
}

}  // namespace nembrix
