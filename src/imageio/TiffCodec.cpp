#include "imageio/TiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace nembrix {

namespace {

// libtiff writes through these callbacks into a growing buffer, so the file can go to standard
// output as well as to an atomically replaced file.
struct MemoryFile {
    Bytes bytes;
    toff_t position = 0;
};

tsize_t readNothing(thandle_t, tdata_t, tsize_t) {
    return 0;
}

tsize_t writeToMemory(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const size_t end = static_cast<size_t>(file->position) + static_cast<size_t>(size);
    if (end > file->bytes.size()) {
        file->bytes.resize(end);
    }
    std::memcpy(file->bytes.data() + file->position, data, static_cast<size_t>(size));
    file->position = end;
    return size;
}

toff_t seekInMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t base = whence == SEEK_CUR   ? file->position
                        : whence == SEEK_END ? file->bytes.size()
                                             : 0;
    file->position = base + offset;
    return file->position;
}

int closeNothing(thandle_t) {
    return 0;
}

toff_t sizeOfMemory(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

struct TiffDeleter {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff's messages would land on stderr; the caller reports a failure itself.
void dropMessage(const char*, const char*, va_list) {}

}  // namespace

Bytes encodeTiff(const cv::Mat& pixels, int bitsPerSample, const PictureMetadata* metadata) {
    const int channels = pixels.channels();
    if (pixels.empty() || pixels.depth() != CV_8U ||
        (channels != 1 && channels != 3 && channels != 4) ||
        (bitsPerSample != 8 && bitsPerSample != 16)) {
        return {};
    }
    TIFFSetErrorHandler(dropMessage);
    TIFFSetWarningHandler(dropMessage);
    MemoryFile file;
    {
        std::unique_ptr<TIFF, TiffDeleter> tiff(
            TIFFClientOpen("memory", "w", &file, readNothing, writeToMemory, seekInMemory,
                           closeNothing, sizeOfMemory, nullptr, nullptr));
        if (!tiff) {
            return {};
        }
        TIFF* out = tiff.get();
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pixels.cols));
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels.rows));
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(channels));
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bitsPerSample));
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC,
                     channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
        TIFFSetField(out, TIFFTAG_SOFTWARE, "Nembrix");
        if (channels == 4) {
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (metadata && !metadata->icc.empty()) {
            TIFFSetField(out, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(metadata->icc.size()),
                         metadata->icc.data());
        }
        if (metadata && !metadata->xmp.empty()) {
            TIFFSetField(out, TIFFTAG_XMLPACKET, static_cast<uint32_t>(metadata->xmp.size()),
                         metadata->xmp.data());
        }
        cv::Mat row16(1, pixels.cols, CV_16UC(channels));
        for (int y = 0; y < pixels.rows; ++y) {
            void* row = const_cast<uint8_t*>(pixels.ptr<uint8_t>(y));
            if (bitsPerSample == 16) {
                pixels.row(y).convertTo(row16, CV_16U, 257.0);
                row = row16.data;
            }
            if (TIFFWriteScanline(out, row, static_cast<uint32_t>(y), 0) < 0) {
                return {};
            }
        }
    }
    return std::move(file.bytes);
}

}  // namespace nembrix
