#include <cstdio>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/PhotoOutput.h"
#include "imageio/JpegCodec.h"
#include "imageio/PictureProblems.h"
#include "imageio/PngCodec.h"

namespace nembrix::cli {

namespace {

// Reads a picture and writes it again, by default as a JPEG at quality 100 with the same
// orientation tag, the same stored pixels and the same metadata.
int runReencode(const std::vector<std::string>& arguments);

// Unlike a new photo, a re-encoded picture stays as close to its source as the format allows.
constexpr int kReencodeQuality = 100;

const std::string reencodeHelp =
    "Writes IN again with the same pixels, orientation tag and metadata: a JPEG (quality 100\n"
    "unless told), or a PNG, TIFF or WebP turned upright, by OUT's ending.\n"
    "\n" +
    photoOutputHelp(kReencodeQuality);

const CommandRegistration registration{
    {"reencode", "reencode IN OUT.jpg|- [--quality N] [--format KIND] [--bits 8|16] [--strip]",
     &runReencode, reencodeHelp.c_str()}};

int runReencode(const std::vector<std::string>& words) {
    const Command& self = *CommandRegistry::find("reencode");
    const auto split = splitArguments(words, kPhotoOutputValued, kPhotoOutputFlags);
    if (!split.error.empty() || split.positional.size() != 2) {
        return usageError(self, split.error);
    }
    const auto& arguments = split.positional;
    PhotoOutput photo;
    if (auto problem = parsePhotoOutput(split, arguments[1], kReencodeQuality, photo);
        !problem.empty()) {
        return usageError(self, problem);
    }
    if (isSameFile(arguments[0], arguments[1])) {
        return usageError(self, arguments[1] + " is also the input; choose another output file");
    }
    const auto picture = readPictureFile(arguments[0]);
    if (!picture) {
        return fail(kExitUnreadableInput, unreadablePictureMessage(arguments[0]));
    }
    if (!writePhoto(photo, picture->pixels(), picture->imageOrientation(),
                    picture->metadata().get())) {
        return fail(kExitOutputFailed, writeFailure(arguments[1]));
    }
    std::fprintf(photo.toStandardOutput() ? stderr : stdout, "%s: %dx%d pixels, orientation %s\n",
                 arguments[1].c_str(), picture->pixelWidth(), picture->pixelHeight(),
                 imageOrientationName(picture->imageOrientation()));
    return kExitOk;
}

}  // namespace

}  // namespace nembrix::cli
