#include "imageio/PngCodec.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "imageio/PictureMetadata.h"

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

// libpng reports a fatal error by jumping back to the setjmp of the running call; its messages
// are dropped because the caller logs one line of its own. Warnings (a damaged ancillary chunk,
// which libpng skips) change nothing in the pixels and are dropped too.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void appendToBytes(png_structp png, png_bytep data, size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

// The libpng structures of one read or write, destroyed with the object.
class PngHandle {
  public:
    explicit PngHandle(bool reading) : _reading(reading) {
        _png = reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError,
                                                ignoreWarning)
                       : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError,
                                                 ignoreWarning);
        if (_png) {
            _info = png_create_info_struct(_png);
        }
    }
    ~PngHandle() {
        if (_reading) {
            png_destroy_read_struct(&_png, _info ? &_info : nullptr, nullptr);
        } else {
            png_destroy_write_struct(&_png, _info ? &_info : nullptr);
        }
    }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;

    bool valid() const { return _png && _info; }
    png_structp png() const { return _png; }
    png_infop info() const { return _info; }

  private:
    bool _reading;
    png_structp _png = nullptr;
    png_infop _info = nullptr;
};

// Sets up libpng's conversions so that every file comes out as 8-bit grey (grey files without an
// alpha channel; a grey transparent colour is ignored) or red, green, blue, alpha (255 where the
// file has no alpha). 16-bit values are rounded to 8 bits.
void requestEightBitGreyOrRgba(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (png_get_bit_depth(png, info) == 16) {
        png_set_scale_16(png);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (grey && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!grey && transparentColour) {
        png_set_tRNS_to_alpha(png);
    } else if (!grey && (colourType & PNG_COLOR_MASK_ALPHA) == 0) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Decodes into `pixels` through `rows`. libpng leaves this function by longjmp on an error, so
// nothing here may need a destructor: the matrix and the row table belong to the caller.
bool decodeInto(png_structp png, png_infop info, MemorySource* source, cv::Mat& pixels,
                std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, source, readFromMemory);
    png_read_info(png, info);
    requestEightBitGreyOrRgba(png, info);
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 1 && channels != 4)) {
        return false;
    }
    pixels.create(int(png_get_image_height(png, info)), int(png_get_image_width(png, info)),
                  CV_8UC(channels));
    rows.resize(pixels.rows);
    for (int y = 0; y < pixels.rows; ++y) {
        rows[y] = pixels.ptr<png_byte>(y);
    }
    png_read_image(png, rows.data());
    // Chunks after the pixels (text, often the XMP packet) go into `info` too.
    png_read_end(png, info);
    return true;
}

constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";

// The EXIF block, XMP packet and colour profile libpng found in the file.
PictureMetadata metadataOf(png_structp png, png_infop info) {
    PictureMetadata metadata;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) != 0 && profile) {
        metadata.icc.assign(profile, profile + profileSize);
    }
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifSize, &exif) != 0 && exif) {
        metadata.exif.assign(exif, exif + exifSize);
    }
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key && std::strcmp(texts[i].key, kXmpKeyword) == 0 && texts[i].text) {
            metadata.xmp.assign(texts[i].text,
                                texts[i].itxt_length ? texts[i].itxt_length : texts[i].text_length);
            break;
        }
    }
    return metadata;
}

// Puts the metadata's chunks into `info` for writing; a colour profile libpng finds unsound is
// left out (with a warning, which is dropped) rather than failing the picture. Must run under the
// caller's setjmp.
void setMetadataChunks(png_structp png, png_infop info, const PictureMetadata& metadata,
                       const std::vector<uint8_t>& exif, png_text* xmpText) {
    png_set_benign_errors(png, 1);
    if (!metadata.icc.empty()) {
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                     static_cast<png_uint_32>(metadata.icc.size()));
    }
    if (!exif.empty()) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()),
                       const_cast<png_bytep>(exif.data()));
    }
    if (!metadata.xmp.empty()) {
        png_set_text(png, info, xmpText, 1);
    }
}

// Encodes `pixels` (rows in `rows`) into `out`; the same rule about longjmp holds.
bool encodeInto(png_structp png, png_infop info, const cv::Mat& pixels, png_bytepp rows,
                const PictureMetadata* metadata, const std::vector<uint8_t>& exif,
                png_text* xmpText, Bytes* out) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    static constexpr int kColourTypes[] = {0, PNG_COLOR_TYPE_GRAY, 0, PNG_COLOR_TYPE_RGB,
                                           PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_write_fn(png, out, appendToBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(pixels.cols), png_uint_32(pixels.rows), 8,
                 kColourTypes[pixels.channels()], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Fast settings: the masks and test pictures written here are large and read back rarely.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_compression_strategy(png, Z_RLE);
    if (metadata) {
        setMetadataChunks(png, info, *metadata, exif, xmpText);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<Picture> decodePng(const Bytes& bytes, const std::string& path, uint64_t maxPixels) {
    // The header chunk must come first; its size is checked before any pixel memory is taken.
    if (!isPng(bytes) || bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        ESLog("Can't read picture %s: not a PNG file", path.c_str());
        return std::nullopt;
    }
    const uint64_t width = readBigEndian32(bytes.data() + 16);
    const uint64_t height = readBigEndian32(bytes.data() + 20);
    if (width == 0 || height == 0 || width * height > maxPixels) {
        ESLog("Can't read picture %s: %llux%llu pixels is more than the limit", path.c_str(),
              static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
        return std::nullopt;
    }
    PngHandle handle(/*reading=*/true);
    MemorySource source{bytes.data(), bytes.size(), 0};
    cv::Mat pixels;
    std::vector<png_bytep> rows;
    if (!handle.valid() || !decodeInto(handle.png(), handle.info(), &source, pixels, rows)) {
        ESLog("Can't read picture %s: broken PNG data", path.c_str());
        return std::nullopt;
    }
    auto metadata = std::make_shared<PictureMetadata>(metadataOf(handle.png(), handle.info()));
    const bool grey = pixels.channels() == 1;
    return Picture(pixels, ImageOrientationUp, 1.0, /*hasAlpha=*/!grey)
        .withMetadata(metadata->empty() ? nullptr : std::move(metadata));
}

Bytes encodePng(const cv::Mat& pixels, const PictureMetadata* metadata,
                ImageOrientation orientation) {
    if (pixels.empty() || pixels.depth() != CV_8U ||
        (pixels.channels() != 1 && pixels.channels() != 3 && pixels.channels() != 4)) {
        return {};
    }
    std::vector<png_bytep> rows(pixels.rows);
    for (int y = 0; y < pixels.rows; ++y) {
        // libpng only reads the rows it is given; its interface has no const.
        rows[y] = const_cast<png_bytep>(pixels.ptr<png_byte>(y));
    }
    const auto exif =
        metadata ? exifForWrittenPicture(metadata->exif, orientation, pixels.cols, pixels.rows)
                 : std::vector<uint8_t>{};
    std::string xmp = metadata ? metadata->xmp : std::string();
    std::string keyword = kXmpKeyword, empty;
    png_text xmpText{};
    xmpText.compression = PNG_ITXT_COMPRESSION_NONE;
    xmpText.key = keyword.data();
    xmpText.text = xmp.data();
    xmpText.itxt_length = xmp.size();
    xmpText.lang = empty.data();
    xmpText.lang_key = empty.data();
    PngHandle handle(/*reading=*/false);
    Bytes bytes;
    if (!handle.valid() || !encodeInto(handle.png(), handle.info(), pixels, rows.data(), metadata,
                                       exif, &xmpText, &bytes)) {
        return {};
    }
    return bytes;
}

bool writePngFile(const std::string& path, const cv::Mat& pixels, const PictureMetadata* metadata,
                  ImageOrientation orientation) {
    const Bytes bytes = encodePng(pixels, metadata, orientation);
    if (bytes.empty()) {
        ESLog("Can't encode picture for %s: %d channels of depth %d", path.c_str(),
              pixels.channels(), pixels.depth());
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

std::optional<Picture> readPngFile(const std::string& path, uint64_t maxPixels) {
    const auto bytes = readFileBytes(path, kMaxPngFileBytes);
    if (!bytes) {
        ESLog("Can't read picture %s: the file is missing or unreadable", path.c_str());
        return std::nullopt;
    }
    return decodePng(*bytes, path, maxPixels);
}

std::optional<Picture> readPictureFile(const std::string& path, uint64_t maxPixels,
                                       JpegColourLayout jpegLayout) {
    const auto bytes = readFileBytes(path, kMaxPngFileBytes * 2);
    if (!bytes) {
        ESLog("Can't read picture %s: the file is missing or unreadable", path.c_str());
        return std::nullopt;
    }
    if (isPng(*bytes)) {
        return decodePng(*bytes, path, maxPixels);
    }
    return decodeJpeg(bytes->data(), bytes->size(), path, maxPixels, jpegLayout);
}

}  // namespace nembrix
