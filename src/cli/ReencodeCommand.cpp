#include <cstdio>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "imageio/JpegCodec.h"
#include "imageio/PictureProblems.h"
#include "imageio/PngCodec.h"

namespace nembrix::cli {

namespace {

// Reads a picture and writes it again as a JPEG at quality 100 with the same orientation tag and
// the same stored pixels.
int runReencode(const std::vector<std::string>& arguments);

const CommandRegistration registration{
    {"reencode", "reencode IN OUT.jpg", &runReencode,
     "Writes IN again as a JPEG at quality 100 with the same pixels and orientation tag.\n"}};

int runReencode(const std::vector<std::string>& words) {
    const Command& self = *CommandRegistry::find("reencode");
    const auto split = splitArguments(words, {});
    if (!split.error.empty() || split.positional.size() != 2) {
        return usageError(self, split.error);
    }
    const auto& arguments = split.positional;
    if (auto problem = outputEndingProblem(arguments[1], kJpegEndings); !problem.empty()) {
        return usageError(self, problem);
    }
    if (isSameFile(arguments[0], arguments[1])) {
        return usageError(self, arguments[1] + " is also the input; choose another output file");
    }
    const auto picture = readPictureFile(arguments[0]);
    if (!picture) {
        return fail(kExitUnreadableInput, unreadablePictureMessage(arguments[0]));
    }
    if (!writeJpegFile(arguments[1], *picture)) {
        return fail(kExitOutputFailed, "can't write " + arguments[1]);
    }
    std::printf("%s: %dx%d pixels, orientation %s\n", arguments[1].c_str(), picture->pixelWidth(),
                picture->pixelHeight(), imageOrientationName(picture->imageOrientation()));
    return kExitOk;
}

}  // namespace

}  // namespace nembrix::cli
