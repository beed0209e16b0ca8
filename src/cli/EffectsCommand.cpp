#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <opencv2/imgproc.hpp>

#include "cli/Arguments.h"
#include "cli/Command.h"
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
// writes it as a JPEG with the same orientation tag. Without --value an effect with a slider gets
// its slider default; others keep their starting parameters. An OUT ending in ".png" is written
// as a lossless PNG of the stored pixels instead, for checking exact values (PNG has no tag).
int runEffect(const std::vector<std::string>& arguments);

const CommandRegistration listRegistration{
    {"effects", "effects", &runEffects,
     "Lists the effects offered, in the picker's order, one per line, tab-separated: position,\n"
     "code, display name, slider minimum, maximum and default ('-' without a slider), stored\n"
     "name. Any of code, stored name or display name names an effect elsewhere.\n"}};
const CommandRegistration applyRegistration{
    {"effect", "effect EFFECT IN OUT.jpg [--value V]", &runEffect,
     "Applies one effect to a picture. EFFECT is a code, a stored name or a display name (see\n"
     "'nembrix effects'; quote names with spaces).\n"
     "\n"
     "  --value V   the effect's strength; default: its slider's default\n"
     "  OUT.jpg     a JPEG with IN's orientation tag, or a lossless PNG of the stored pixels\n"
     "              when OUT ends in .png (PNG has no tag); never IN itself\n"}};

std::string sliderNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

int runEffects(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        return usageError(*CommandRegistry::find("effects"));
    }
    int position = 0;
    for (const EffectType code : offeredEffects()) {
        float min = 0, max = 0, def = 0;
        const bool slider = ESEffectsQueue::getFilterSliderValues(code, min, max, def);
        const auto* entry = catalogueEntryForCode(code);
        std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\n", position++, code,
                    ESEffectsQueue::getFilterName(code), slider ? sliderNumber(min).c_str() : "-",
                    slider ? sliderNumber(max).c_str() : "-",
                    slider ? sliderNumber(def).c_str() : "-", entry ? entry->storedName : "-");
    }
    return kExitOk;
}

bool writePng(const std::string& path, const Picture& picture) {
    if (picture.hasAlpha()) {
        return writePngFile(path, picture.pixels());
    }
    cv::Mat rgb;
    cv::cvtColor(picture.pixels(), rgb, cv::COLOR_RGBA2RGB);
    return writePngFile(path, rgb);
}

int runEffect(const std::vector<std::string>& arguments) {
    const Command& self = *CommandRegistry::find("effect");
    const auto split = splitArguments(arguments, {"--value"});
    if (!split.error.empty()) {
        return usageError(self, split.error);
    }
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
    if (auto problem = outputEndingProblem(positional[2], kPictureEndings); !problem.empty()) {
        return usageError(self, problem);
    }
    if (isSameFile(positional[1], positional[2])) {
        return usageError(self, positional[2] + " is also the input; choose another output file");
    }
    if (auto problem = effectBuildProblem(*entry); !problem.empty()) {
        return fail(kExitProcessingFailed, problem);
    }
    const auto input = readPictureFile(positional[1]);
    if (!input) {
        return fail(kExitUnreadableInput, unreadablePictureMessage(positional[1]));
    }

    ESEffectsQueue queue;
    queue.setFilterByType(entry->code);
    if (queue.getFilterType() != entry->code) {
        return fail(kExitProcessingFailed, effectBuildProblem(*entry));
    }
    value = EffectChoice{entry, value}.valueOrDefault();
    if (value) {
        queue.setFilterValue(*value);
    }
    const Picture output = queue.processImage(*input);
    const bool png = hasPngEnding(positional[2]);
    if (!(png ? writePng(positional[2], output) : writeJpegFile(positional[2], output))) {
        return fail(kExitOutputFailed, "can't write " + positional[2]);
    }
    std::printf("%s: %s (%d, %s) value %g, %dx%d pixels, orientation %s\n", positional[2].c_str(),
                ESEffectsQueue::getFilterName(entry->code), entry->code, entry->storedName,
                static_cast<double>(queue.getFilterValue()), output.pixelWidth(),
                output.pixelHeight(),
                png ? "not stored (PNG)" : imageOrientationName(output.imageOrientation()));
    return kExitOk;
}

}  // namespace

}  // namespace nembrix::cli
