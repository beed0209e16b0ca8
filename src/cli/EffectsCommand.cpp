/*
 * Implements two commands, one that lists the offered effects and one that applies an effect to a
 * picture file. Both are entered through static registrations that tie a command name to its
 * function and help text. Applying runs in a fixed order: arguments are checked, the picture is
 * read, an ESEffectsQueue renders it, the result is written, and a summary is printed last. Each
 * failure returns early with its own message, so the summary appears just for a picture that was
 * written.
 */
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <opencv2/imgproc.hpp>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/PhotoOutput.h"
#include "effects/ESEffectsQueue.h"
#include "effects/EffectCatalogue.h"
#include "imageio/JpegCodec.h"
#include "imageio/PictureProblems.h"
#include "imageio/PngCodec.h"

namespace nembrix::cli {

namespace {

// `nembrix effects`: the offered effects in the picker's order, one per line, tab-separated:
// position, code, display name, slider minimum, maximum and default ("-" without a slider), and
// the stored name.
int runEffects(const std::vector<std::string>& arguments);

// `nembrix effect CODE|STOREDNAME IN OUT.jpg [--value V]`: applies one effect to a picture and
// writes it as a JPEG with the same orientation tag and IN's metadata. Without --value an effect
// with a slider gets its slider default; others keep their starting parameters. An OUT ending in
// ".png" is written as a lossless PNG of the stored pixels instead, for checking exact values (its
// EXIF block carries the tag); TIFF and WebP are turned upright.
int runEffect(const std::vector<std::string>& arguments);

const CommandRegistration listRegistration{
    {"effects", "effects [--json]", &runEffects,
     "Lists the effects offered, in the picker's order, one per line, tab-separated: position,\n"
     "code, display name, slider minimum, maximum and default ('-' without a slider), stored\n"
     "name. Any of code, stored name or display name names an effect elsewhere.\n"
     "\n"
     "  --json      one JSON object per effect and line instead\n"}};
// Must stay above applyRegistration: static objects in one source file are built from top to
// bottom, and the registration takes a pointer into this string. It stays unchanged afterwards,
// which keeps that pointer valid.
const std::string effectHelp =
    "Applies one effect to a picture. EFFECT is a code, a stored name or a display name (see\n"
    "'nembrix effects'; quote names with spaces).\n"
    "\n"
    "  --value V         the effect's strength; default: its slider's default\n"
    "  OUT.jpg           a JPEG with IN's orientation tag, a lossless PNG of the stored pixels\n"
    "                    (its EXIF block carrying the tag) when OUT ends in .png, or a TIFF or\n"
    "                    WebP turned upright; '-' for standard output; never IN itself\n"
    "  --json            say what was made as one JSON object on stdout\n" +
    photoOutputHelp(kDefaultPhotoQuality);
const CommandRegistration applyRegistration{
    {"effect",
     "effect EFFECT IN OUT.jpg|- [--value V] [--quality N] [--format KIND] [--bits 8|16] "
     "[--strip] [--json]",
     &runEffect, effectHelp.c_str()}};

// Prints up to six significant digits without trailing zeros, so 0.5 gives "0.5" and 1.0 gives
// "1".
std::string sliderNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

int runEffects(const std::vector<std::string>& arguments) {
    // The sole argument accepted is a single --json; anything else, even --json given twice, ends
    // in the usage message.
    const bool json = arguments.size() == 1 && arguments[0] == "--json";
    if (!arguments.empty() && !json) {
        return usageError(*CommandRegistry::find("effects"));
    }
    // Positions count from 0 and advance once per effect in either output form, so the text and
    // JSON lists number the effects alike.
    int position = 0;
    for (const EffectType code : offeredEffects()) {
        float min = 0, max = 0, def = 0;
        const bool slider = ESEffectsQueue::getFilterSliderValues(code, min, max, def);
        const auto* entry = catalogueEntryForCode(code);
        if (json) {
            nlohmann::json object = {{"position", position++},
                                     {"code", code},
                                     {"name", ESEffectsQueue::getFilterName(code)},
                                     {"stored_name", entry ? entry->storedName : nullptr}};
            if (slider) {
                object["slider"] = {{"min", min}, {"max", max}, {"default", def}};
            } else {
                object["slider"] = nullptr;
            }
            std::printf("%s\n", object.dump().c_str());
            continue;
        }
        // The strings made by sliderNumber are temporaries that live until the end of this whole
        // call, so their c_str() pointers are still valid while printf reads them. Storing such a
        // pointer in a variable first would leave it dangling.
        std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\n", position++, code,
                    ESEffectsQueue::getFilterName(code), slider ? sliderNumber(min).c_str() : "-",
                    slider ? sliderNumber(max).c_str() : "-",
                    slider ? sliderNumber(def).c_str() : "-", entry ? entry->storedName : "-");
    }
    return kExitOk;
}

// A PNG keeps the stored pixels as they are, for checking exact values; its EXIF block tells
// how to show them. Other kinds go through writePhoto.
bool writeEffectOutput(const PhotoOutput& output, const Picture& picture) {
    // A null pointer is how --strip reaches both writers below; a picture without metadata gives
    // the same null.
    const PictureMetadata* metadata = output.strip ? nullptr : picture.metadata().get();
    // A PNG bound for standard output also takes this path, since writePngFile below is given a
    // path to write to.
    if (output.format != PictureFormat::Png || output.toStandardOutput()) {
        return writePhoto(output, picture.pixels(), picture.imageOrientation(), metadata);
    }
    cv::Mat pixels = picture.pixels();
    // Four channels without real alpha are reduced to RGB. The result has another type than the
    // source, so cvtColor allocates a new buffer for it and the picture's own pixels, which the
    // matrix shared until then, stay untouched.
    if (!picture.hasAlpha() && pixels.channels() == 4) {
        cv::cvtColor(picture.pixels(), pixels, cv::COLOR_RGBA2RGB);
    }
    return writePngFile(output.path, pixels, metadata, picture.imageOrientation());
}

// Arguments are tested before any picture is decoded, so a mistyped command fails quickly. The
// positional arguments are, in order, the effect, the input and the output.
int runEffect(const std::vector<std::string>& arguments) {
    const Command& self = *CommandRegistry::find("effect");
    // The shared photo options are copied and extended, so --value and --json are accepted here
    // without changing the sets other code uses.
    std::set<std::string> valued = kPhotoOutputValued;
    valued.insert("--value");
    std::set<std::string> flags = kPhotoOutputFlags;
    flags.insert("--json");
    const auto split = splitArguments(arguments, valued, flags);
    if (!split.error.empty()) {
        return usageError(self, split.error);
    }
    // Stays empty when --value is absent, which keeps "not given" apart from an explicit 0.
    std::optional<float> value;
    if (const auto text = split.value("--value")) {
        value = parseNumber(*text);
        if (!value) {
            return usageError(self, "--value must be a finite number, not '" + *text + "'");
        }
    }
    const auto& positional = split.positional;
    if (positional.size() != 3) {
        return usageError(self);
    }
    const auto choice = parseEffectChoice(positional[0], false);
    if (!choice) {
        return usageError(self, "'" + positional[0] +
                                    "' names no effect that can be built; see 'nembrix effects'");
    }
    const EffectCatalogueEntry* entry = choice->entry;
    if (auto problem = effectValueProblem({entry, value}); !problem.empty()) {
        return usageError(self, problem);
    }
    PhotoOutput photo;
    if (auto problem = parsePhotoOutput(split, positional[2], kDefaultPhotoQuality, photo);
        !problem.empty()) {
        return usageError(self, problem);
    }
    const bool json = split.has("--json");
    // The JSON line would land in the middle of the picture's bytes if both went to the same
    // stream.
    if (json && photo.toStandardOutput()) {
        return usageError(self, "--json and - both want standard output; choose one");
    }
    // Compares the files before anything is opened for writing, so the source picture is not
    // replaced by its own result.
    if (isSameFile(positional[1], positional[2])) {
        return usageError(self, positional[2] + " is also the input; choose another output file");
    }
    // An effect that can't be built is a processing failure rather than a usage error, and it is
    // reported before time is spent decoding the input.
    if (auto problem = effectBuildProblem(*entry); !problem.empty()) {
        return fail(kExitProcessingFailed, problem);
    }
    // The clock starts after the argument checks, so the reported seconds cover reading, rendering
    // and writing.
    const auto started = std::chrono::steady_clock::now();
    const auto input = readPictureFile(positional[1]);
    if (!input) {
        return fail(kExitUnreadableInput, unreadablePictureMessage(positional[1]));
    }

    ESEffectsQueue queue;
    queue.setFilterByType(entry->code);
    // The type is read back because setFilterByType's outcome isn't taken from a return value
    // here; a different type means the queue did not take the effect, and rendering would apply
    // something else.
    if (queue.getFilterType() != entry->code) {
        return fail(kExitProcessingFailed, effectBuildProblem(*entry));
    }
    // From here on an empty value means that neither the command line nor the effect supplies one.
    // The setter is then skipped and the queue keeps its starting parameters.
    value = EffectChoice{entry, value}.valueOrDefault();
    if (value) {
        queue.setFilterValue(*value);
    }
    // The input's metadata is attached to the result because writeEffectOutput takes it from the
    // picture it is handed.
    const Picture output = queue.processImage(*input).withMetadata(input->metadata());
    if (!writeEffectOutput(photo, output)) {
        return fail(kExitOutputFailed, writeFailure(positional[2]));
    }
    // JPEG and PNG carry the orientation as a tag, so its name is reported; for the other formats
    // the pixels themselves were turned and there is no tag to name.
    const bool tagged = photo.format == PictureFormat::Jpeg || photo.format == PictureFormat::Png;
    const char* orientation =
        tagged ? imageOrientationName(output.imageOrientation()) : "turned upright";
    if (json) {
        // Built after the write, since the byte count is measured from the finished file. The
        // value is the one the queue holds, which also shows the default that was used when
        // --value was absent. metadata_kept is false both with --strip and when the input had no
        // metadata.
        nlohmann::json object = {
            {"input", positional[1]},
            {"output", photo.path},
            {"format", pictureFormatName(photo.format)},
            {"bytes", fileBytes(photo.path)},
            {"effect",
             {{"code", entry->code},
              {"name", ESEffectsQueue::getFilterName(entry->code)},
              {"stored_name", entry->storedName},
              {"value", queue.getFilterValue()}}},
            {"width", output.pixelWidth()},
            {"height", output.pixelHeight()},
            {"orientation", orientation},
            {"metadata_kept", !photo.strip && output.metadata() != nullptr},
            {"seconds",
             std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()}};
        std::printf("%s\n", object.dump().c_str());
        return kExitOk;
    }
    // With "-" as output the picture occupies standard output, so the summary moves to stderr to
    // keep the image data intact.
    std::FILE* stream = photo.toStandardOutput() ? stderr : stdout;
    std::fprintf(stream, "%s: %s (%d, %s) value %g, %dx%d pixels, orientation %s\n",
                 positional[2].c_str(), ESEffectsQueue::getFilterName(entry->code), entry->code,
                 entry->storedName, static_cast<double>(queue.getFilterValue()),
                 output.pixelWidth(), output.pixelHeight(), orientation);
    return kExitOk;
}

}  // namespace

}  // namespace nembrix::cli
