#include "imageio/PngCodec.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "common/AtomicFile.h"
#include "common/Log.h"

namespace nembrix {

namespace {

constexpr size_t kMaxPngFileBytes = size_t(256) << 20;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t readBigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

bool isPng(const Bytes& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

}  // namespace

std::optional<Picture> decodePng(const Bytes& data, const std::string& path, uint64_t maxPixels) {
    const Bytes* bytes = &data;
    // The header chunk must come first; its size is checked before any pixel memory is taken.
    if (!isPng(*bytes) || bytes->size() < 24 || std::memcmp(bytes->data() + 12, "IHDR", 4) != 0) {
        ESLog("Can't read picture %s: not a PNG file", path.c_str());
        return std::nullopt;
    }
    const uint64_t width = readBigEndian32(bytes->data() + 16);
    const uint64_t height = readBigEndian32(bytes->data() + 20);
    if (width == 0 || height == 0 || width * height > maxPixels) {
        ESLog("Can't read picture %s: %llux%llu pixels is more than the limit", path.c_str(),
              static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
        return std::nullopt;
    }
    cv::Mat decoded;
    try {
        decoded = cv::imdecode(*bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        decoded.release();
    }
    if (decoded.empty()) {
        ESLog("Can't read picture %s: broken PNG data", path.c_str());
        return std::nullopt;
    }
    if (decoded.depth() != CV_8U) {
        decoded.convertTo(decoded, CV_8U, 1.0 / 257.0);
    }
    cv::Mat pixels;
    switch (decoded.channels()) {
        case 1:
            return Picture(decoded, ImageOrientationUp);
        case 3:
            cv::cvtColor(decoded, pixels, cv::COLOR_BGR2RGBA);
            break;
        default:
            cv::cvtColor(decoded, pixels, cv::COLOR_BGRA2RGBA);
            break;
    }
    return Picture(pixels, ImageOrientationUp, 1.0, /*hasAlpha=*/true);
}

bool writePngFile(const std::string& path, const cv::Mat& pixels) {
    if (pixels.empty() || pixels.depth() != CV_8U) {
        ESLog("Can't write picture %s: no 8-bit pixels", path.c_str());
        return false;
    }
    cv::Mat ordered;
    switch (pixels.channels()) {
        case 1:
            ordered = pixels;
            break;
        case 3:
            cv::cvtColor(pixels, ordered, cv::COLOR_RGB2BGR);
            break;
        case 4:
            cv::cvtColor(pixels, ordered, cv::COLOR_RGBA2BGRA);
            break;
        default:
            ESLog("Can't write picture %s: %d channels", path.c_str(), pixels.channels());
            return false;
    }
    std::vector<uint8_t> bytes;
    if (!cv::imencode(".png", ordered, bytes) || !writeFileAtomically(path, bytes)) {
        ESLog("Can't write picture %s", path.c_str());
        return false;
    }
    return true;
}

std::optional<Picture> readPngFile(const std::string& path, uint64_t maxPixels) {
    const auto bytes = readFileBytes(path, kMaxPngFileBytes);
    if (!bytes) {
        ESLog("Can't read picture %s: the file is missing or unreadable", path.c_str());
        return std::nullopt;
    }
    return decodePng(*bytes, path, maxPixels);
}

std::optional<Picture> readPictureFile(const std::string& path, uint64_t maxPixels) {
    const auto bytes = readFileBytes(path, kMaxPngFileBytes * 2);
    if (!bytes) {
        ESLog("Can't read picture %s: the file is missing or unreadable", path.c_str());
        return std::nullopt;
    }
    if (isPng(*bytes)) {
        return decodePng(*bytes, path, maxPixels);
    }
    return decodeJpeg(bytes->data(), bytes->size(), path, maxPixels);
}

}  // namespace nembrix
