/*
 * Turns a command's output options into one checked PhotoOutput, then encodes and writes the
 * picture it describes. parsePhotoOutput fills the struct, and writePhoto copies it into a
 * PictureEncoding. The cause of a failed write travels to writeFailure in errno, so nothing that
 * may change errno belongs between those two calls.
 */
#include "cli/PhotoOutput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/Log.h"

namespace nembrix::cli {

// Returns at the first problem and leaves `output` partly filled, so callers may use it only when
// the returned message is empty.
std::string parsePhotoOutput(const SplitArguments& split, const std::string& path,
                             int defaultQuality, PhotoOutput& output) {
    output.path = path;
    output.strip = split.has("--strip");
    const auto named = split.value("--format");
    std::optional<PictureFormat> format;
    if (named) {
        format = pictureFormatNamed(*named);
        if (!format) {
            return "--format takes " + std::string(kFormatWords) + ", not '" + *named + "'";
        }
    }
    // Standard output has no ending to read the kind from, so --format alone must settle it.
    if (output.toStandardOutput()) {
        if (!format) {
            return "-o - writes to standard output and needs --format " + std::string(kFormatWords);
        }
    } else {
        const auto byEnding = pictureFormatForPath(path);
        if (!byEnding) {
            return path +
                   ": the output's name must end in the kind of file to write: " + kWritableFormats;
        }
        if (format && *format != *byEnding) {
            return "--format " + *named + " contradicts the ending of " + path;
        }
        // Both branches leave `format` set, which the dereference below relies on.
        format = byEnding;
    }
    output.format = *format;
    output.quality = defaultQuality;
    if (const auto text = split.value("--quality")) {
        const auto quality = parseInteger(*text);
        // Text that is no number gets the same message as one out of range, such as 0 or 101.
        if (!quality || *quality < 1 || *quality > 100) {
            return "--quality takes a whole number from 1 to 100, not '" + *text + "'";
        }
        output.quality = *quality;
    }
    if (const auto text = split.value("--bits")) {
        const auto bits = parseInteger(*text);
        if (!bits || (*bits != 8 && *bits != 16)) {
            return "--bits takes 8 or 16, not '" + *text + "'";
        }
        // Even --bits 8, the default, is refused for a JPEG; the value is checked first, so --bits
        // 12 complains about the number whatever the kind.
        if (output.format != PictureFormat::Tiff) {
            return "--bits applies to TIFF output only";
        }
        output.tiffBits = *bits;
    }
    return {};
}

bool writePhoto(const PhotoOutput& output, const cv::Mat& pixels, ImageOrientation orientation,
                const PictureMetadata* metadata) {
    PictureEncoding encoding;
    encoding.format = output.format;
    encoding.quality = output.quality;
    encoding.tiffBits = output.tiffBits;
    encoding.metadata = output.strip ? nullptr : metadata;
    const Bytes bytes = encodePicture(pixels, orientation, encoding);
    if (bytes.empty()) {
        ESLog("Can't encode the photo for %s as %s", output.path.c_str(),
              pictureFormatName(output.format));
        // An empty result brings no errno of its own; EINVAL gives writeFailure a cause to print.
        errno = EINVAL;
        return false;
    }
    if (!writeEncodedPicture(output.path, bytes)) {
        // Saved at once and put back after logging, because ESLog may itself change errno.
        const int cause = errno;
        ESLog("Can't write picture %s: %s", output.path.c_str(), std::strerror(cause));
        errno = cause;
        return false;
    }
    return true;
}

std::string writeFailure(const std::string& path) {
    // Read before the strings are built, since allocating may change errno. With errno 0 the
    // message ends after the path.
    const int cause = errno;
    return "can't write " + path + (cause ? std::string(": ") + std::strerror(cause) : "");
}

long long fileBytes(const std::string& path) {
    std::error_code error;
    // The overload taking an error code reports a missing file through `error` instead of
    // throwing.
    const auto size = path == "-" ? 0 : std::filesystem::file_size(path, error);
    return path == "-" || error ? -1 : static_cast<long long>(size);
}

// The caller must pass the same default it gives parsePhotoOutput, or the help states a wrong
// number.
std::string photoOutputHelp(int defaultQuality) {
    return "  --quality N       JPEG and WebP quality, 1..100 (default " +
           std::to_string(defaultQuality) +
           "; from 90 up JPEG keeps colour at full\n"
           "                    resolution, WebP 100 is lossless)\n"
           "  --format KIND     jpeg, png, tiff or webp; needed with -o - (standard output),\n"
           "                    else the output's ending (.jpg .jpeg .png .tif .tiff .webp) "
           "decides\n"
           "  --bits 8|16       TIFF only: bits a sample (default 8)\n"
           "  --strip           leave out the input's metadata (EXIF, XMP, colour profile), which\n"
           "                    is otherwise carried into the output with its orientation made to\n"
           "                    match, its thumbnail dropped and the software tag set\n";
}

}  // namespace nembrix::cli
