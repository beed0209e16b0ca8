#include "imageio/JpegCodec.h"

#include <turbojpeg.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "imageio/ExifOrientation.h"
#include "imageio/JpegMarkers.h"
#include "imageio/PictureMetadata.h"

namespace nembrix {

namespace {

struct TurboJpegDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegDeleter>;

struct TurboJpegBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// Room for the largest JPEG anyone should hand us; keeps a runaway file from filling memory.
constexpr size_t kMaxJpegFileBytes = size_t(512) << 20;

// Every scan of a progressive file walks all blocks of its components again, even a scan that
// adds almost nothing, so the decoding work grows with the number of scans while the file stays
// small. Encoders write about 10 (6 for grey pictures); an 8000x8000 file of 100 scans on one
// component decodes in 1.5 times the time of a 10-scan one of its size, one of 498 in 2.8 times.
// TurboJPEG's own limit (500) stays as a second guard.
constexpr size_t kMaxJpegScans = 100;

// CMYK JPEGs carry their inks inverted (255 = no ink), as the software that writes nearly all of
// them does and marks with its APP14 segment: each colour is its channel scaled by the black.
void convertInvertedCmykToRgbx(cv::Mat& pixels) {
    for (int y = 0; y < pixels.rows; ++y) {
        auto* pixel = pixels.ptr<cv::Vec4b>(y);
        for (int x = 0; x < pixels.cols; ++x, ++pixel) {
            const int black = (*pixel)[3];
            for (int c = 0; c < 3; ++c) {
                (*pixel)[c] = static_cast<uint8_t>(((*pixel)[c] * black + 127) / 255);
            }
            (*pixel)[3] = 255;
        }
    }
}

struct JpegHeader {
    int width = 0, height = 0, colorspace = 0;
};

// The frame header, checked: a JPEG TurboJPEG accepts, with at most maxPixels pixels. nullopt and
// one log line naming `source` otherwise.
std::optional<JpegHeader> readCheckedHeader(void* handle, const uint8_t* data, size_t size,
                                            const std::string& source, uint64_t maxPixels) {
    if (size == 0) {
        ESLog("Can't read picture %s: the file is empty", source.c_str());
        return std::nullopt;
    }
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        ESLog("Can't read picture %s: not a JPEG file", source.c_str());
        return std::nullopt;
    }
    JpegHeader header;
    int subsampling = 0;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &header.width,
                            &header.height, &subsampling, &header.colorspace) != 0) {
        ESLog("Can't read picture %s: %s", source.c_str(), tjGetErrorStr2(handle));
        return std::nullopt;
    }
    if (header.width <= 0 || header.height <= 0 ||
        uint64_t(header.width) * uint64_t(header.height) > maxPixels) {
        ESLog("Can't read picture %s: %dx%d pixels is more than the limit of %llu", source.c_str(),
              header.width, header.height, static_cast<unsigned long long>(maxPixels));
        return std::nullopt;
    }
    return header;
}

// The EXIF orientation, "Up" with a log line when the block is damaged.
ImageOrientation orientationOf(const uint8_t* data, size_t size, const std::string& source) {
    const auto exif = readExifOrientation(data, size);
    if (!exif.problem.empty()) {
        ESLog("Picture %s: %s, taking orientation %s", source.c_str(), exif.problem.c_str(),
              imageOrientationName(exif.orientation));
    }
    return exif.orientation;
}

}  // namespace

std::optional<Picture> decodeJpeg(const uint8_t* data, size_t size, const std::string& source,
                                  uint64_t maxPixels, JpegColourLayout layout) {
    TurboJpegHandle handle(tjInitDecompress());
    if (!handle) {
        ESLog("Can't read picture %s: %s", source.c_str(), tjGetErrorStr2(nullptr));
        return std::nullopt;
    }
    const auto header = readCheckedHeader(handle.get(), data, size, source, maxPixels);
    if (!header) {
        return std::nullopt;
    }
    const int width = header->width, height = header->height, colorspace = header->colorspace;
    if (const size_t scans = countJpegScans(data, size); scans > kMaxJpegScans) {
        ESLog("Can't read picture %s: %zu scans is more than the limit of %zu", source.c_str(),
              scans, kMaxJpegScans);
        return std::nullopt;
    }

    const bool grey = colorspace == TJCS_GRAY;
    // Print-ready pictures are CMYK (or YCCK, which the library turns into CMYK); the library
    // cannot turn them into RGB itself.
    const bool inks = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const bool threeChannels = layout == JpegColourLayout::RedGreenBlue && !inks;
    cv::Mat pixels(height, width, grey ? CV_8UC1 : threeChannels ? CV_8UC3 : CV_8UC4);
    const int pixelFormat = grey            ? TJPF_GRAY
                            : inks          ? TJPF_CMYK
                            : threeChannels ? TJPF_RGB
                                            : TJPF_RGBX;
    // A warning (such as a truncated file) is treated as failure: half a picture is no picture.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), pixels.data, width,
                      static_cast<int>(pixels.step[0]), height, pixelFormat, flags) != 0) {
        ESLog("Can't read picture %s: %s", source.c_str(), tjGetErrorStr2(handle.get()));
        return std::nullopt;
    }
    if (inks) {
        convertInvertedCmykToRgbx(pixels);
        if (layout == JpegColourLayout::RedGreenBlue) {
            cv::cvtColor(pixels, pixels, cv::COLOR_RGBA2RGB);
        }
    }

    auto metadata = std::make_shared<PictureMetadata>(readJpegMetadata(data, size));
    return Picture(pixels, orientationOf(data, size, source))
        .withMetadata(metadata->empty() ? nullptr : std::move(metadata));
}

std::optional<ImageOrientation> readJpegFileOrientation(const std::string& path,
                                                        uint64_t maxPixels) {
    const auto bytes = readFileBytes(path, kMaxJpegFileBytes);
    if (!bytes) {
        ESLog("Can't read picture %s: the file is missing or unreadable", path.c_str());
        return std::nullopt;
    }
    TurboJpegHandle handle(tjInitDecompress());
    if (!handle ||
        !readCheckedHeader(handle.get(), bytes->data(), bytes->size(), path, maxPixels)) {
        return std::nullopt;
    }
    return orientationOf(bytes->data(), bytes->size(), path);
}

std::shared_ptr<const PictureMetadata> readJpegFileMetadata(const std::string& path) {
    const auto bytes = readFileBytes(path, kMaxJpegFileBytes);
    if (!bytes) {
        return nullptr;
    }
    auto metadata =
        std::make_shared<PictureMetadata>(readJpegMetadata(bytes->data(), bytes->size()));
    return metadata->empty() ? nullptr : std::move(metadata);
}

std::optional<Picture> readJpegFile(const std::string& path, uint64_t maxPixels,
                                    JpegColourLayout layout) {
    const auto bytes = readFileBytes(path, kMaxJpegFileBytes);
    if (!bytes) {
        ESLog("Can't read picture %s: the file is missing or unreadable", path.c_str());
        return std::nullopt;
    }
    return decodeJpeg(bytes->data(), bytes->size(), path, maxPixels, layout);
}

std::vector<uint8_t> encodeJpeg(const cv::Mat& pixels, ImageOrientation orientation, int quality,
                                const PictureMetadata* metadata) {
    if (pixels.empty() || pixels.depth() != CV_8U || quality < 1 || quality > 100) {
        return {};
    }
    int pixelFormat = 0;
    int subsampling = quality >= kFullChromaQuality ? TJSAMP_444 : TJSAMP_420;
    switch (pixels.channels()) {
        case 1:
            pixelFormat = TJPF_GRAY;
            subsampling = TJSAMP_GRAY;
            break;
        case 3:
            pixelFormat = TJPF_RGB;
            break;
        case 4:
            pixelFormat = TJPF_RGBX;
            break;
        default:
            return {};
    }
    TurboJpegHandle handle(tjInitCompress());
    if (!handle) {
        return {};
    }
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int status = tjCompress2(handle.get(), pixels.data, pixels.cols,
                                   static_cast<int>(pixels.step[0]), pixels.rows, pixelFormat,
                                   &jpeg, &jpegSize, subsampling, quality, TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, TurboJpegBufferDeleter> owned(jpeg);
    if (status != 0 || !jpeg || jpegSize < 4) {
        return {};
    }

    // The metadata goes after the JFIF header that the encoder writes first.
    size_t insertAt = 2;
    forEachJpegSegment(jpeg, jpegSize, [&](const JpegSegment& segment) {
        if (segment.marker == 0xE0) {
            insertAt = segment.payloadOffset + segment.payloadSize;
        }
        return false;
    });
    const auto exif = jpegMetadataSegments(metadata ? *metadata : PictureMetadata{}, orientation,
                                           pixels.cols, pixels.rows);
    if (exif.empty()) {
        return {};
    }
    std::vector<uint8_t> result;
    result.reserve(jpegSize + exif.size());
    result.insert(result.end(), jpeg, jpeg + insertAt);
    result.insert(result.end(), exif.begin(), exif.end());
    result.insert(result.end(), jpeg + insertAt, jpeg + jpegSize);
    return result;
}

bool writeJpegFile(const std::string& path, const cv::Mat& pixels, ImageOrientation orientation,
                   int quality, const PictureMetadata* metadata) {
    const auto bytes = encodeJpeg(pixels, orientation, quality, metadata);
    if (bytes.empty()) {
        ESLog("Can't encode picture for %s", path.c_str());
        errno = EINVAL;
        return false;
    }
    if (!writeFileAtomically(path, bytes)) {
        const int cause = errno;
        ESLog("Can't write picture %s: %s", path.c_str(), std::strerror(cause));
        errno = cause;
        return false;
    }
    return true;
}

bool writeJpegFile(const std::string& path, const Picture& picture, int quality) {
    return writeJpegFile(path, picture.pixels(), picture.imageOrientation(), quality,
                         picture.metadata().get());
}

}  // namespace nembrix
