/*
 * Turns a pixel matrix into the bytes of a WebP file in two stages. The pixels are first encoded
 * to a bare bitstream in memory that the library allocates; only when there is metadata is that
 * bitstream then wrapped in a container with its chunks. Owning pointers hold both the bitstream
 * and the container, so an early return frees them.
 */
#include "imageio/WebpCodec.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

#include <opencv2/imgproc.hpp>

namespace nembrix {

namespace {

struct WebpMemoryDeleter {
    void operator()(uint8_t* memory) const { WebPFree(memory); }
};
struct WebpMuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// The container takes its own copy, so `data` need only stay valid until this returns.
bool addChunk(WebPMux* mux, const char* name, const uint8_t* data, size_t size) {
    const WebPData chunk{data, size};
    return WebPMuxSetChunk(mux, name, &chunk, /*copy_data=*/1) == WEBP_MUX_OK;
}

}  // namespace

Bytes encodeWebp(const cv::Mat& pixels, int quality, const PictureMetadata* metadata) {
    if (pixels.empty() || pixels.depth() != CV_8U || quality < 1 || quality > 100 ||
        pixels.cols > WEBP_MAX_DIMENSION || pixels.rows > WEBP_MAX_DIMENSION) {
        return {};
    }
    cv::Mat colour = pixels;
    // The encoder calls below take three or four channels. The result has another type than the
    // source, so it gets a buffer of its own and the caller's pixels stay as they are.
    if (pixels.channels() == 1) {
        cv::cvtColor(pixels, colour, cv::COLOR_GRAY2RGB);
    }
    const bool alpha = colour.channels() == 4;
    // Bytes from one row to the next, which may be more than the row's pixels when the matrix is a
    // view into a larger one.
    const int stride = static_cast<int>(colour.step[0]);
    uint8_t* encoded = nullptr;
    size_t size = 0;
    if (quality == 100) {
        size = alpha
                   ? WebPEncodeLosslessRGBA(colour.data, colour.cols, colour.rows, stride, &encoded)
                   : WebPEncodeLosslessRGB(colour.data, colour.cols, colour.rows, stride, &encoded);
    } else {
        const auto factor = static_cast<float>(quality);
        size = alpha
                   ? WebPEncodeRGBA(colour.data, colour.cols, colour.rows, stride, factor, &encoded)
                   : WebPEncodeRGB(colour.data, colour.cols, colour.rows, stride, factor, &encoded);
    }
    std::unique_ptr<uint8_t, WebpMemoryDeleter> image(encoded);
    if (size == 0 || !image) {
        return {};
    }
    if (!metadata || metadata->empty()) {
        return Bytes(image.get(), image.get() + size);
    }
    std::unique_ptr<WebPMux, WebpMuxDeleter> mux(WebPMuxNew());
    const WebPData bitstream{image.get(), size};
    // The container only borrows the bitstream here, so `image` must outlive `mux`; being declared
    // first, it is destroyed last.
    if (!mux || WebPMuxSetImage(mux.get(), &bitstream, /*copy_data=*/0) != WEBP_MUX_OK) {
        return {};
    }
    const auto exif =
        exifForWrittenPicture(metadata->exif, ImageOrientationUp, pixels.cols, pixels.rows);
    const auto* xmp = reinterpret_cast<const uint8_t*>(metadata->xmp.data());
    // An empty block is skipped, but one that can't be added fails the whole encoding. Chunk names
    // have four characters, hence the space after "XMP".
    if ((!metadata->icc.empty() &&
         !addChunk(mux.get(), "ICCP", metadata->icc.data(), metadata->icc.size())) ||
        (!exif.empty() && !addChunk(mux.get(), "EXIF", exif.data(), exif.size())) ||
        (!metadata->xmp.empty() && !addChunk(mux.get(), "XMP ", xmp, metadata->xmp.size()))) {
        return {};
    }
    WebPData assembled{};
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        return {};
    }
    Bytes result(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return result;
}

}  // namespace nembrix
