#include "cli/GalleryImageSetCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/Command.h"
#include "cli/ProcessingSupport.h"
#include "common/Paths.h"
#include "effects/EffectCatalogue.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix::cli {

namespace {

int usage(const char* text, const std::string& message = {}) {
    if (!message.empty()) {
        std::fprintf(stderr, "nembrix: %s\n", message.c_str());
    }
    std::fprintf(stderr, "usage: nembrix gallery %s\n", text);
    return kExitUsage;
}

struct EffectChoice {
    EffectType code = 0;
    std::optional<float> value;
};

std::optional<float> parseFloat(const std::string& text) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "CODE" or "CODE:VALUE"; CODE is a number or a stored name of the catalogue.
std::optional<EffectChoice> parseEffect(const std::string& text) {
    const auto colon = text.find(':');
    const std::string code = text.substr(0, colon);
    EffectChoice choice;
    if (const auto* entry = catalogueEntryForStoredName(code)) {
        choice.code = entry->code;
    } else {
        char* end = nullptr;
        const long number = std::strtol(code.c_str(), &end, 10);
        if (code.empty() || *end != '\0' || number < 0 || number > kEffectTypeLast ||
            !catalogueEntryForCode(static_cast<EffectType>(number))) {
            return std::nullopt;
        }
        choice.code = static_cast<EffectType>(number);
    }
    if (colon != std::string::npos) {
        choice.value = parseFloat(text.substr(colon + 1));
        if (!choice.value) {
            return std::nullopt;
        }
    }
    return choice;
}

std::optional<int> parseIndex(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

void applyEffect(ESCapturedImageSet& set, const EffectChoice& effect) {
    set.effectsQueue()->setFilterByType(effect.code);
    if (effect.value) {
        set.effectsQueue()->setFilterValue(*effect.value);
    }
}

// Renders the set under its final mask and saves it with the filtered final picture.
SaveOutcome renderAndSave(ESCapturedImageSet& set) {
    set.renderWithMask(set.getFinalMask());
    const auto final = set.getFinalImageFiltered();
    if (!final) {
        return SaveOutcome::Failed;
    }
    return set.saveSet(*final,
                       Picture::imageWithCVMat(set.getFinalMask(), set.capturedOrientation()));
}

// Runs `job` on the set's work queue, with Ctrl-C asking the engine to stop, and waits for it.
template <typename Job>
bool runOnQueue(ESCapturedImageSet& set, Job&& job) {
    InterruptGuard guard([&set] { set.stopProcessing(); });
    bool result = false;
    set.queue().sync([&] { result = job(); });
    return result;
}

int processingFailure(ESCapturedImageSet& set) {
    const bool stopped = set.wasStopped() || InterruptGuard::interrupted();
    return fail(kExitProcessingFailed, stopped ? "processing stopped" : "processing failed");
}

}  // namespace

int runGalleryAdd(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    std::vector<std::string> inputs;
    int option = 0;  // 0: not given
    std::optional<EffectChoice> effect;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--option" && hasValue) {
            const std::string& value = arguments[++i];
            if (value != "1" && value != "2") {
                return usage(kGalleryAddUsage, "--option takes 1 or 2");
            }
            option = value == "1" ? 1 : 2;
        } else if (argument == "--effect" && hasValue) {
            effect = parseEffect(arguments[++i]);
            if (!effect) {
                return usage(kGalleryAddUsage, "unknown effect '" + arguments[i] + "'");
            }
        } else if (!argument.empty() && argument[0] == '-') {
            return usage(kGalleryAddUsage, "unknown or incomplete option '" + argument + "'");
        } else {
            inputs.push_back(argument);
        }
    }
    if (inputs.size() < 2 || inputs.size() > 3) {
        return usage(kGalleryAddUsage);
    }
    if (option != 0 && inputs.size() == 3) {
        return usage(kGalleryAddUsage,
                     "--option chooses a placement only when there is no background");
    }

    std::vector<Picture> pictures;
    for (const auto& input : inputs) {
        const auto picture = readPictureFile(input);
        if (!picture) {
            return fail(kExitUnreadableInput, "can't read " + input);
        }
        pictures.push_back(rescaleCapturedPicture(*picture));
    }
    for (const auto& picture : pictures) {
        if (picture.pixels().size() != pictures[0].pixels().size()) {
            return fail(kExitSizeMismatch, "the pictures have different sizes");
        }
    }

    ESCapturedImageSet set(&store);
    set.clear();
    set.setImage1(ESCapturedImage::initWithUIImage(pictures[0]));
    set.setImage2(ESCapturedImage::initWithUIImage(pictures[1]));
    if (pictures.size() == 3) {
        set.setImageBack(ESCapturedImage::initWithUIImage(pictures[2]));
    }
    set.storeCapturedOrientation(pictures[0].imageOrientation());
    const bool hasBackground = pictures.size() == 3;
    pictures.clear();  // the captures hold the pixels now

    const auto bar = progressBarForTerminal(quietMode());
    bool written = false;
    const bool processed = runOnQueue(set, [&] {
        written = set.writeTemporaryFiles();
        return written && set.process(-1, bar.get());
    });
    if (!processed) {
        set.clear();
        return written ? processingFailure(set)
                       : fail(kExitOutputFailed, "can't write the temporary capture files");
    }
    const bool saved = runOnQueue(set, [&] {
        if (!hasBackground) {
            option == 2 ? set.selectOptionMask2() : set.selectOptionMask1();
        }
        if (effect) {
            applyEffect(set, *effect);
        }
        return renderAndSave(set) == SaveOutcome::Inserted;
    });
    if (!saved) {
        // No clear(): the temporary captures stay for another try.
        return fail(kExitOutputFailed,
                    "the set could not be saved (is the disk full?); the "
                    "captures are kept in " +
                        set.temporaryFilePath("temp_*.jpg"));
    }
    std::printf("%d\n", store.getNumImages() - 1);
    return kExitOk;
}

int runGalleryOpen(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return usage(kGalleryOpenUsage);
    }
    const auto index = parseIndex(arguments[0]);
    if (!index) {
        return usage(kGalleryOpenUsage, "not a set index: '" + arguments[0] + "'");
    }
    std::optional<EffectChoice> effect;
    bool noEffect = false;
    bool recalculate = false;
    std::string maskPath;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--effect" && hasValue) {
            effect = parseEffect(arguments[++i]);
            if (!effect) {
                return usage(kGalleryOpenUsage, "unknown effect '" + arguments[i] + "'");
            }
        } else if (argument == "--no-effect") {
            noEffect = true;
        } else if (argument == "--mask" && hasValue) {
            maskPath = arguments[++i];
        } else if (argument == "--recalculate") {
            recalculate = true;
        } else {
            return usage(kGalleryOpenUsage, "unknown or incomplete option '" + argument + "'");
        }
    }
    if (effect && noEffect) {
        return usage(kGalleryOpenUsage, "--effect and --no-effect exclude each other");
    }
    if (*index >= store.getNumImages()) {
        return fail(kExitFailure, "no stored set at index " + arguments[0]);
    }
    cv::Mat mask;
    if (!maskPath.empty()) {
        const auto picture = readPictureFile(maskPath);
        if (!picture) {
            return fail(kExitUnreadableInput, "can't read " + maskPath);
        }
        mask = picture->CVGrayscaleMat();
    }

    ESCapturedImageSet set(&store);
    const auto bar = progressBarForTerminal(quietMode());
    if (!runOnQueue(set, [&] { return set.process(*index, bar.get()); })) {
        set.clear();
        return processingFailure(set);
    }
    if (!mask.empty() && mask.size() != set.getProcessedImage1().size()) {
        set.clear();
        return fail(kExitSizeMismatch, "the mask is " + std::to_string(mask.cols) + "x" +
                                           std::to_string(mask.rows) + ", the set " +
                                           std::to_string(set.getProcessedImage1().cols) + "x" +
                                           std::to_string(set.getProcessedImage1().rows));
    }
    const bool saved = runOnQueue(set, [&] {
        if (recalculate) {
            set.recalculate();
        }
        if (!mask.empty()) {
            set.getFinalMask() = mask;
        }
        if (noEffect) {
            set.setEffectsQueue(std::make_shared<ESEffectsQueue>());
        } else if (effect) {
            applyEffect(set, *effect);
        }
        return renderAndSave(set) == SaveOutcome::Updated;
    });
    set.clear();
    if (!saved) {
        return fail(kExitOutputFailed,
                    "the set could not be saved (is the disk full?); its files are as before");
    }
    std::printf("%d\n", *index);
    return kExitOk;
}

int runGalleryExport(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) {
        return usage(kGalleryExportUsage);
    }
    const auto index = parseIndex(arguments[0]);
    if (!index) {
        return usage(kGalleryExportUsage, "not a set index: '" + arguments[0] + "'");
    }
    const auto item = store.getImageAt(*index);
    if (!item) {
        return fail(kExitFailure, "no stored set at index " + arguments[0]);
    }
    const std::string finalPath = *item->fileNameFor(kFinalPictureFile);
    const auto picture = readJpegFile(finalPath);
    if (!picture) {
        return fail(kExitUnreadableInput, "can't read " + finalPath);
    }
    if (!writeJpegFile(arguments[1], picture->upright())) {
        return fail(kExitOutputFailed, "can't write " + arguments[1]);
    }
    std::printf("%s\n", arguments[1].c_str());
    return kExitOk;
}

}  // namespace nembrix::cli
