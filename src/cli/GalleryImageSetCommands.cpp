/*
 * Implements adding, reprocessing and exporting stored image sets. Adding and opening parse the
 * words into a request, load what they need, run the engine on the work queue of an
 * ESCapturedImageSet, then render and save in a second job on that queue. Ctrl-C is checked
 * between these stages, and a commit check lets it still stop a save until the save becomes final.
 * Exporting skips the engine and writes an upright copy of the stored photo. Success prints the
 * set's index or the output path on standard output, while errors become an exit code and a
 * message.
 */
#include "cli/GalleryImageSetCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/PhotoOutput.h"
#include "cli/PictureInputs.h"
#include "cli/ProcessingSupport.h"
#include "common/Paths.h"
#include "effects/EffectCatalogue.h"
#include "imageio/JpegCodec.h"
#include "imageio/PictureProblems.h"
#include "imageio/PngCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix::cli {

namespace {

// Prints the message, if there is one, and the usage line, then returns the usage exit code for
// the caller to pass on.
int usage(const char* text, const std::string& message = {}) {
    if (!message.empty()) {
        std::fprintf(stderr, "nembrix: %s\n", message.c_str());
    }
    std::fprintf(stderr, "usage: nembrix gallery %s\n", text);
    return kExitUsage;
}

// "--effect" as typed: nullopt when absent; an error message when it names nothing.
std::optional<EffectChoice> effectOption(const SplitArguments& split, std::string& error) {
    // Without the option, `error` is left untouched.
    const auto text = split.value("--effect");
    if (!text) {
        return std::nullopt;
    }
    auto effect = parseEffectChoice(*text, true);
    if (!effect) {
        error = "unknown effect '" + *text + "'; see 'nembrix effects'";
    } else {
        // A known effect with a bad value comes back together with an error text, so callers must
        // test `error` and not just the returned optional.
        error = effectValueProblem(*effect);
    }
    return effect;
}

// What the words of "gallery add" ask for; it can be used only when parsing left no error.
struct AddRequest {
    PictureInputs inputs;
    int option = 0;  // 0: not given
    std::optional<EffectChoice> effect;
};

// The request, or an error message in `error`.
AddRequest parseAddRequest(const std::vector<std::string>& arguments, std::string& error) {
    AddRequest request;
    const auto split = splitArguments(arguments, {"--option", "--effect", kBackgroundOption});
    // Parsing stops at the first error, so the user sees one message and the request is left
    // partly filled.
    error = split.error;
    if (!error.empty()) {
        return request;
    }
    if (const auto option = split.value("--option")) {
        if (*option != "1" && *option != "2") {
            error = "--option takes 1 or 2";
            return request;
        }
        // Kept apart from 0 so that an explicit "--option 1" can be refused where no placement can
        // be chosen, although 1 is also the default.
        request.option = *option == "1" ? 1 : 2;
    }
    request.effect = effectOption(split, error);
    if (!error.empty()) {
        return request;
    }
    // Takes the same split, which is why kBackgroundOption is among the accepted options above.
    request.inputs = parsePictureInputs(split, error);
    if (!error.empty()) {
        return request;
    }
    // These checks need the parsed pictures. "--option 1" with three pictures fails the first
    // test; with two pictures and a background it fails the second.
    if (request.option != 0 && request.inputs.pictures.size() > 2) {
        error = "--option chooses a placement only for two pictures without a background";
    } else if (request.option != 0 && request.inputs.hasBackground()) {
        error = "--option chooses a placement only when there is no background";
    }
    return request;
}

// What the words of "gallery open" ask for. With just an index, the set is processed and saved
// again with its own effect and masks.
struct OpenRequest {
    int index = 0;
    std::optional<EffectChoice> effect;
    bool noEffect = false;
    bool recalculate = false;
    // Empty when no mask was given.
    std::string maskPath;
};

OpenRequest parseOpenRequest(const std::vector<std::string>& arguments, std::string& error) {
    OpenRequest request;
    // The first list names options that take a value, the second those that stand alone.
    const auto split =
        splitArguments(arguments, {"--effect", "--mask"}, {"--no-effect", "--recalculate"});
    error = split.error;
    if (!error.empty()) {
        return request;
    }
    if (split.positional.size() != 1) {
        error = "one set index is needed";
        return request;
    }
    const auto index = parseIndex(split.positional[0]);
    if (!index) {
        error = "not a set index: '" + split.positional[0] + "'";
        return request;
    }
    request.index = *index;
    request.effect = effectOption(split, error);
    request.noEffect = split.has("--no-effect");
    request.recalculate = split.has("--recalculate");
    request.maskPath = split.value("--mask").value_or("");
    // Tested only while there is no error, so that a message from effectOption isn't replaced.
    if (error.empty() && request.effect && request.noEffect) {
        error = "--effect and --no-effect exclude each other";
    }
    return request;
}

// The effect with its value, or its slider's default without one (as `nembrix effect` does).
void applyEffect(ESCapturedImageSet& set, const EffectChoice& effect) {
    // The type is chosen before the value, because the value belongs to the filter then selected.
    // Without a value or a default, just the type is set.
    set.effectsQueue()->setFilterByType(effect.entry->code);
    if (const auto value = effect.valueOrDefault()) {
        set.effectsQueue()->setFilterValue(*value);
    }
}

// Renders the set under its final mask (and further layers) and saves it with the filtered final
// picture.
SaveOutcome renderAndSave(ESCapturedImageSet& set) {
    // The masks must be final before this call: the rendering uses them, and the final mask is
    // stored beside the photo.
    set.renderWithMasks(set.getFinalMaskLayers());
    const auto final = set.getFinalImageFiltered();
    // Returning here means that saveSet never ran, so no save problem is recorded for this
    // failure; saveFailure has a text of its own for that.
    if (!final) {
        return SaveOutcome::Failed;
    }
    // Tells an inserted set from an updated one, which the callers compare with the outcome they
    // expect. The mask is given the captures' orientation.
    return set.saveSet(*final,
                       Picture::imageWithCVMat(set.getFinalMask(), set.capturedOrientation()));
}

// Runs `job` on the set's work queue, with Ctrl-C asking the engine to stop, and waits for it.
template <typename Job>
bool runOnQueue(ESCapturedImageSet& set, Job&& job) {
    // The guard lives as long as this call, so Ctrl-C is tied to the set just while its job runs.
    InterruptGuard guard([&set] { set.stopProcessing(); });
    bool result = false;
    // The job can capture the callers' locals by reference because sync returns only after it has
    // finished.
    set.queue().sync([&] { result = job(); });
    return result;
}

// Asks both the set and the guard, so an interrupt is reported as a stop even if the set itself
// has no mark of it. The exit code is the same for a stop and a failure.
int processingFailure(ESCapturedImageSet& set) {
    const bool stopped = set.wasStopped() || InterruptGuard::interrupted();
    return fail(kExitProcessingFailed, stopped ? "processing stopped" : "processing failed");
}

// The fallback covers renderAndSave giving up before it reached saveSet, when no problem has been
// recorded.
std::string saveFailure(const ESCapturedImageSet& set) {
    const SaveProblem& problem = set.lastSaveProblem();
    return problem ? problem.message : "its photo could not be rendered.";
}

// Meant for exits where no save has gone through, since the message promises that nothing was
// stored.
int stoppedBeforeStoring() {
    return fail(kExitProcessingFailed, "stopped; nothing was stored");
}

// A save that may still be stopped until its point of no return (see commitToFinishing).
void stopSavesOnInterrupt(ESCapturedImageSet& set) {
    // Must be set before the job that saves. The value returned from here tells the save whether
    // it may go on.
    set.setSaveCommitCheck([] {
        pauseAt("saving");
        return commitToFinishing();
    });
}

// Shares of the bar: decoding the pictures, then the engine; saving ends it.
constexpr float kDecodedShare = 0.1f, kEngineEnd = 0.9f;

// The pictures read and reduced as the capture screen does; an exit code when one cannot be read
// or their sizes differ.
std::variant<std::vector<Picture>, int> readCaptures(const std::vector<std::string>& inputs,
                                                     TerminalProgressBar* bar) {
    // Works from the paths alone, before any picture is decoded, so an obvious mismatch costs
    // little time.
    if (const std::string mismatch = storedSizeMismatch(inputs); !mismatch.empty()) {
        return fail(kExitSizeMismatch, mismatch);
    }
    std::vector<Picture> pictures;
    std::vector<ImageOrientation> orientations;
    for (const auto& input : inputs) {
        const auto picture = readPictureFile(input);
        if (!picture) {
            return fail(kExitUnreadableInput, unreadablePictureMessage(input));
        }
        if (auto problem = pictureSizeProblem(input, picture->pixelWidth(), picture->pixelHeight());
            !problem.empty()) {
            return fail(kExitUnreadableInput, problem);
        }
        pauseAt("decoding");
        // Checked for each picture, so Ctrl-C needn't wait until all of them are decoded.
        if (interrupted()) {
            return stoppedBeforeStoring();
        }
        // Just the reduced picture is kept; the full one is released at the end of each round,
        // which limits memory with five large pictures.
        pictures.push_back(rescaleCapturedPicture(*picture));
        orientations.push_back(picture->imageOrientation());
        if (bar) {
            // After two of three pictures the bar stands at 0.1 * 2 / 3, about 0.07.
            bar->show(kDecodedShare * static_cast<float>(pictures.size()) /
                      static_cast<float>(inputs.size()));
        }
    }
    // Compares the pixels as they came out of decoding and rescaling, which is what the engine
    // will get. With no pictures the loop doesn't run, so pictures[0] isn't touched.
    for (const auto& picture : pictures) {
        if (picture.pixels().size() != pictures[0].pixels().size()) {
            return fail(kExitSizeMismatch, "the pictures have different sizes");
        }
    }
    // Mixed orientations lead to a warning, not a failure.
    warnAboutMixedOrientations(inputs, orientations);
    return pictures;
}

}  // namespace

// Decodes the pictures, processes them as a new set and stores it. The captures are written to
// temporary files first, so they can outlast a failed save.
int runGalleryAdd(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    std::string error;
    const AddRequest request = parseAddRequest(arguments, error);
    if (!error.empty()) {
        return usage(kGalleryAddUsage, error);
    }
    // Known before any work: an effect that can't be built here would be lost from the saved set.
    if (request.effect) {
        if (auto problem = effectBuildProblem(*request.effect->entry); !problem.empty()) {
            return fail(kExitProcessingFailed, problem);
        }
    }
    catchInterrupts();
    pauseAt("start");
    if (interrupted()) {
        return stoppedBeforeStoring();
    }
    const auto bar = progressBarForTerminal();
    auto read = readCaptures(request.inputs.all(), bar.get());
    // An int in the variant means that the failure has already been reported; its code is passed
    // on.
    if (const int* code = std::get_if<int>(&read)) {
        return *code;
    }
    auto& pictures = std::get<std::vector<Picture>>(read);

    ESCapturedImageSet set(&store);
    set.clear();
    // Doesn't count the background. "P1 P2 BACK" reads three pictures but gives a count of 2.
    const int count = static_cast<int>(request.inputs.pictures.size());
    set.setAppearanceCount(count);
    for (int which = 1; which <= count; ++which) {
        // The set numbers its pictures from 1, the vector from 0.
        set.setImage(which, ESCapturedImage::initWithUIImage(pictures[which - 1]));
    }
    const bool hasBackground = request.inputs.hasBackground();
    if (hasBackground) {
        // Relies on all() listing the background after the pictures: with two pictures it is
        // pictures[2].
        set.setImageBack(ESCapturedImage::initWithUIImage(pictures.back()));
    }
    // The first picture's orientation stands for the whole set, and it must be read before the
    // vector is emptied.
    set.storeCapturedOrientation(pictures[0].imageOrientation());
    pictures.clear();  // the captures hold the pixels now

    if (bar) {
        bar->setEngineSpan(kDecodedShare, kEngineEnd);
    }
    bool written = false;
    InterruptibleProgress progress(bar.get());
    // The engine runs only if the temporary files were written. `written` is kept outside the job
    // so that the two failures can be told apart below.
    const bool processed = runOnQueue(set, [&] {
        written = set.writeTemporaryFiles();
        // The -1 stands where runGalleryOpen passes a stored index: here the captures set above
        // are processed.
        return written && set.process(-1, &progress);
    });
    if (!processed) {
        set.clear();
        return written ? processingFailure(set)
                       : fail(kExitOutputFailed, "can't write the temporary capture files");
    }
    // Catches a Ctrl-C that came too late to stop the engine but before the save began.
    if (interrupted()) {
        set.clear();
        return stoppedBeforeStoring();
    }
    stopSavesOnInterrupt(set);
    const bool saved = runOnQueue(set, [&] {
        // Placements exist only without a background. A request without "--option" holds 0 and so
        // gets the first one.
        if (!hasBackground) {
            request.option == 2 ? set.selectOptionMask2() : set.selectOptionMask1();
        }
        if (request.effect) {
            applyEffect(set, *request.effect);
        }
        // A new set must be inserted; any other outcome counts as not saved.
        return renderAndSave(set) == SaveOutcome::Inserted;
    });
    showProgress(bar, 1.0f);
    // The result is tested before the interrupt, so a set that was stored is reported as such even
    // if Ctrl-C came during the end of the save.
    if (!saved) {
        if (set.lastSaveProblem().kind == SaveProblem::Kind::Stopped || interrupted()) {
            set.clear();
            return stoppedBeforeStoring();
        }
        // No clear(): the temporary captures stay for another try.
        const std::string folder = set.temporaryFolder();
        // The folder is named only if there is one, so that the user can find the pictures again.
        return fail(kExitOutputFailed,
                    "the set could not be saved: " + saveFailure(set) +
                        (folder.empty() ? "" : " The pictures are kept in " + folder + "."));
    }
    // A new set goes to the end, so its index is the count less one: the seventh set prints 6.
    std::printf("%d\n", store.getNumImages() - 1);
    return kExitOk;
}

// Processes a stored set again from its files and saves it in place, with the requested changes
// made between processing and rendering.
int runGalleryOpen(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    std::string error;
    const OpenRequest request = parseOpenRequest(arguments, error);
    if (!error.empty()) {
        return usage(kGalleryOpenUsage, error);
    }
    catchInterrupts();
    pauseAt("start");
    if (interrupted()) {
        return stoppedBeforeStoring();
    }
    // Checked before the mask is read and the engine is started, so a wrong index fails at once.
    if (request.index >= store.getNumImages()) {
        return fail(kExitFailure, "no stored set at index " + std::to_string(request.index));
    }
    if (request.effect) {
        if (auto problem = effectBuildProblem(*request.effect->entry); !problem.empty()) {
            return fail(kExitProcessingFailed, problem);
        }
    }
    // Stays empty when no mask was given, which the later steps take as "keep the set's own".
    cv::Mat mask;
    if (!request.maskPath.empty()) {
        const auto picture = readPictureFile(request.maskPath);
        if (!picture) {
            return fail(kExitUnreadableInput, unreadablePictureMessage(request.maskPath));
        }
        mask = picture->CVGrayscaleMat();
    }

    ESCapturedImageSet set(&store);
    const auto bar = progressBarForTerminal();
    if (bar) {
        // Starts at 0 because this command has no decoding stage of its own on the bar.
        bar->setEngineSpan(0.0f, kEngineEnd);
    }
    InterruptibleProgress progress(bar.get());
    if (!runOnQueue(set, [&] { return set.process(request.index, &progress); })) {
        set.clear();
        return processingFailure(set);
    }
    if (interrupted()) {
        set.clear();
        return stoppedBeforeStoring();
    }
    // The full size is known only after processing, so the mask can't be compared earlier. It
    // isn't rescaled: a different size is an error.
    const cv::Size setSize = set.getProcessedSize();
    if (!mask.empty() && mask.size() != setSize) {
        set.clear();
        return fail(kExitSizeMismatch, "the mask is " + std::to_string(mask.cols) + "x" +
                                           std::to_string(mask.rows) + ", the set " +
                                           std::to_string(setSize.width) + "x" +
                                           std::to_string(setSize.height));
    }
    stopSavesOnInterrupt(set);
    const bool saved = runOnQueue(set, [&] {
        // Recalculating comes first so that a mask given by the user replaces the recalculated
        // one. In the other order the user's mask would be lost.
        if (request.recalculate) {
            set.recalculate();
        }
        if (!mask.empty()) {
            set.getFinalMask() = mask;
        }
        if (request.noEffect) {
            // A fresh queue carries no effect. With neither option, the effect that the set
            // already has stays.
            set.setEffectsQueue(std::make_shared<ESEffectsQueue>());
        } else if (request.effect) {
            applyEffect(set, *request.effect);
        }
        // The set exists already, so here success means an update and not an insertion.
        return renderAndSave(set) == SaveOutcome::Updated;
    });
    showProgress(bar, 1.0f);
    // Done after success and failure alike: unlike in runGalleryAdd, no captures are kept for
    // another try.
    set.clear();
    if (!saved) {
        if (set.lastSaveProblem().kind == SaveProblem::Kind::Stopped || interrupted()) {
            return stoppedBeforeStoring();
        }
        return fail(kExitOutputFailed, "the set could not be saved: " + saveFailure(set));
    }
    // Saving again doesn't move the set, so the index given is still the right one.
    std::printf("%d\n", request.index);
    return kExitOk;
}

// Checks the words and the output name before it looks into the store, and writes nothing until
// the stored photo has been read.
int runGalleryExport(ESImageDatabase& store, const std::vector<std::string>& words) {
    const auto split = splitArguments(words, {}, {"--strip"});
    if (!split.error.empty() || split.positional.size() != 2) {
        return usage(kGalleryExportUsage, split.error);
    }
    const auto& arguments = split.positional;
    const auto index = parseIndex(arguments[0]);
    if (!index) {
        return usage(kGalleryExportUsage, "not a set index: '" + arguments[0] + "'");
    }
    if (auto problem = outputEndingProblem(arguments[1], kJpegEndings); !problem.empty()) {
        return usage(kGalleryExportUsage, problem);
    }
    const auto item = store.getImageAt(*index);
    if (!item) {
        return fail(kExitFailure, "no stored set at index " + arguments[0]);
    }
    const std::string finalPath = *item->fileNameFor(kFinalPictureFile);
    // Writing to the stored photo's own path would replace it with a turned and newly compressed
    // copy.
    if (isSameFile(finalPath, arguments[1])) {
        return usage(kGalleryExportUsage, arguments[1] + " is the stored picture itself");
    }
    const auto picture = readJpegFile(finalPath);
    if (!picture) {
        return fail(kExitUnreadableInput, "can't read " + finalPath);
    }
    // The photo goes with the metadata the set's first picture brought, unless stripped.
    const Picture upright =
        split.has("--strip") ? picture->upright().withMetadata(nullptr) : picture->upright();
    // Compresses the turned pixels anew, so the result isn't a byte copy of the stored file even
    // if no turning was needed.
    if (!writeJpegFile(arguments[1], upright, kDefaultPhotoQuality)) {
        return fail(kExitOutputFailed, writeFailure(arguments[1]));
    }
    std::printf("%s\n", arguments[1].c_str());
    return kExitOk;
}

}  // namespace nembrix::cli
