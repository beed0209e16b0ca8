/*
 * Picks the file kind for a photo from a word or a path's ending, encodes the pixels as that kind
 * and writes the bytes out. Words and endings go through the same table, so one entry there serves
 * both. encodePicture() hands the pixels to the codec of the chosen format, and
 * writeEncodedPicture() sends finished bytes to a file or to standard output.
 */
#include "imageio/PictureEncoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "imageio/JpegCodec.h"
#include "imageio/Picture.h"
#include "imageio/PngCodec.h"
#include "imageio/TiffCodec.h"
#include "imageio/WebpCodec.h"

namespace nembrix {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

struct FormatWord {
    std::string_view word;
    PictureFormat format;
};
// The words must be in lower case, because pictureFormatNamed() lowers its key before comparing.
constexpr FormatWord kFormatWordsTable[] = {
    {"jpeg", PictureFormat::Jpeg}, {"jpg", PictureFormat::Jpeg}, {"png", PictureFormat::Png},
    {"tiff", PictureFormat::Tiff}, {"tif", PictureFormat::Tiff}, {"webp", PictureFormat::Webp},
};

}  // namespace

std::optional<PictureFormat> pictureFormatNamed(const std::string& word) {
    const std::string key = lowered(word);
    for (const auto& entry : kFormatWordsTable) {
        if (entry.word == key) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::optional<PictureFormat> pictureFormatForPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "photos.jpg/scan" has its dot at 6 and
    // its slash at 10, so it has no ending.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::nullopt;
    }
    return pictureFormatNamed(path.substr(dot + 1));
}

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return "JPEG";
        case PictureFormat::Png:
            return "PNG";
        case PictureFormat::Tiff:
            return "TIFF";
        case PictureFormat::Webp:
            return "WebP";
    }
    return "JPEG";
}

Bytes encodePicture(const cv::Mat& pixels, ImageOrientation orientation,
                    const PictureEncoding& encoding) {
    if (encoding.format == PictureFormat::Jpeg) {
        return encodeJpeg(pixels, orientation, encoding.quality, encoding.metadata);
    }
    // With the tag already "Up" this shares the caller's pixels instead of copying them.
    const cv::Mat upright =
        orientation == ImageOrientationUp ? pixels : uprightMatrix(pixels, orientation);
    switch (encoding.format) {
        case PictureFormat::Png:
            return encodePng(upright, encoding.metadata);
        case PictureFormat::Tiff:
            return encodeTiff(upright, encoding.tiffBits, encoding.metadata);
        case PictureFormat::Webp:
            return encodeWebp(upright, encoding.quality, encoding.metadata);
        // Dealt with before the switch; listed so that the switch names every format.
        case PictureFormat::Jpeg:
            break;
    }
    return {};
}

bool writeEncodedPicture(const std::string& path, const Bytes& bytes) {
    if (path != "-") {
        return writeFileAtomically(path, bytes);
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        // A signal arrived before any byte was written, so the same range is tried again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        // write() may take fewer bytes than asked, as with a pipe: if it takes 60 of 100, the next
        // turn offers the 40 from offset 60.
        written += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace nembrix
