#include "platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Resources.h"
#include "imageio/PngCodec.h"

namespace nembrix {

cv::Mat surfaceToRgba(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    cv::Mat out(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        auto* dst = out.ptr<uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (a > 0 && a < 255) {
                r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
            }
            dst[4 * x] = uint8_t(std::min(r, 255u));
            dst[4 * x + 1] = uint8_t(std::min(g, 255u));
            dst[4 * x + 2] = uint8_t(std::min(b, 255u));
            dst[4 * x + 3] = uint8_t(a);
        }
    }
    return out;
}

cairo_surface_t* rgbaToSurface(const cv::Mat& rgba) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rgba.cols, rgba.rows);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int channels = rgba.channels();
    for (int y = 0; y < rgba.rows; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const uint8_t* src = rgba.ptr<uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x) {
            uint32_t r, g, b, a = 255;
            if (channels == 1) {
                r = g = b = src[x];
            } else {
                r = src[channels * x], g = src[channels * x + 1], b = src[channels * x + 2];
                if (channels == 4)
                    a = src[4 * x + 3];
            }
            r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

Image::Image(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale) {}

Image::~Image() {
    cairo_surface_destroy(surface_);
}

ImagePtr Image::fromSurface(cairo_surface_t* surface, double scale) {
    return std::make_shared<Image>(cairo_surface_reference(surface), scale);
}

namespace {
// An ARGB32 surface whose pixels are left as they come (Cairo's own clears them), for callers
// that write every pixel anyway.
cairo_surface_t* createSurfaceToFill(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    auto* data = static_cast<unsigned char*>(std::malloc(size_t(stride) * size_t(height)));
    if (data == nullptr)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    static cairo_user_data_key_t ownedPixels;
    if (cairo_surface_set_user_data(surface, &ownedPixels, data, std::free) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(data);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
}

// Whether surfaceFromUpright only reorders the channels (opaque 8-bit pictures).
bool isOpaqueLayout(const cv::Mat& pixels, bool hasAlpha) {
    const int channels = pixels.channels();
    return pixels.depth() == CV_8U && (channels == 3 || (channels == 4 && !hasAlpha));
}

// Opaque pixels into an ARGB32 surface of their size: premultiplying changes nothing, so the
// channels are only reordered (blue, green, red, alpha in memory), a whole row at a time.
void fillFromOpaque(const cv::Mat& pixels, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    cv::Mat target(pixels.rows, pixels.cols, CV_8UC4, cairo_image_surface_get_data(surface),
                   cairo_image_surface_get_stride(surface));
    if (pixels.channels() == 3) {
        cv::cvtColor(pixels, target, cv::COLOR_RGB2BGRA);
    } else {
        // The fourth byte is unused here, so it is made opaque: one pass over the picture in
        // stripes, sixteen pixels at a time.
        cv::parallel_for_(
            cv::Range(0, pixels.rows),
            [&](const cv::Range& rows) {
                const cv::v_uint8x16 opaque = cv::v_setall_u8(255);
                for (int y = rows.start; y < rows.end; ++y) {
                    const uchar* in = pixels.ptr<uchar>(y);
                    uchar* out = target.ptr<uchar>(y);
                    int x = 0;
                    for (; x + 16 <= pixels.cols; x += 16) {
                        cv::v_uint8x16 r, g, b, unused;
                        cv::v_load_deinterleave(in + 4 * x, r, g, b, unused);
                        cv::v_store_interleave(out + 4 * x, b, g, r, opaque);
                    }
                    for (; x < pixels.cols; ++x) {
                        out[4 * x] = in[4 * x + 2];
                        out[4 * x + 1] = in[4 * x + 1];
                        out[4 * x + 2] = in[4 * x];
                        out[4 * x + 3] = 255;
                    }
                }
            },
            std::max(1, pixels.rows / 32));
    }
    cairo_surface_mark_dirty(surface);
}

// An opaque or straight-alpha picture, already upright, as a premultiplied surface.
cairo_surface_t* surfaceFromUpright(const cv::Mat& pixels, bool hasAlpha) {
    if (!isOpaqueLayout(pixels, hasAlpha))
        return rgbaToSurface(pixels);
    cairo_surface_t* surface = createSurfaceToFill(pixels.cols, pixels.rows);
    fillFromOpaque(pixels, surface);
    return surface;
}

// Averages each `reduction` x `reduction` block of `full` into `small` (both ARGB32).
void reduceInto(cairo_surface_t* full, cairo_surface_t* small) {
    cairo_surface_flush(full);
    cairo_surface_flush(small);
    const cv::Mat source(cairo_image_surface_get_height(full), cairo_image_surface_get_width(full),
                         CV_8UC4, cairo_image_surface_get_data(full),
                         cairo_image_surface_get_stride(full));
    cv::Mat target(cairo_image_surface_get_height(small), cairo_image_surface_get_width(small),
                   CV_8UC4, cairo_image_surface_get_data(small),
                   cairo_image_surface_get_stride(small));
    cv::resize(source, target, target.size(), 0, 0, cv::INTER_AREA);
    cairo_surface_mark_dirty(small);
}

bool surfaceHasSize(cairo_surface_t* surface, int width, int height) {
    return cairo_image_surface_get_width(surface) == width &&
           cairo_image_surface_get_height(surface) == height;
}
}  // namespace

ImagePtr Image::fromPicture(const Picture& picture) {
    return fromPicture(picture, 1);
}

ImagePtr Image::fromPicture(const Picture& picture, int reduction) {
    ImagePtr fresh;
    return fromPicture(picture, reduction, fresh);
}

ImagePtr Image::fromPicture(const Picture& picture, int reduction, ImagePtr& reusable) {
    if (picture.empty())
        return nullptr;
    // Only read from here on: an upright picture's own pixels do, without the copy.
    const cv::Mat pixels = picture.imageOrientation() == ImageOrientationUp
                               ? picture.pixels()
                               : uprightMatrix(picture.pixels(), picture.imageOrientation());
    const bool reduce = reduction >= 2 && pixels.cols >= reduction && pixels.rows >= reduction;
    const int smallWidth = reduce ? pixels.cols / reduction : 0;
    const int smallHeight = reduce ? pixels.rows / reduction : 0;
    // Refilled only when this is the one reference to the image and to its reduced copy: then
    // no view draws from the pixels being written.
    const bool refill =
        reusable && reusable.use_count() == 1 && isOpaqueLayout(pixels, picture.hasAlpha()) &&
        reusable->scale_ == picture.scale() &&
        surfaceHasSize(reusable->surface_, pixels.cols, pixels.rows) &&
        (reduce ? reusable->reduction_ == reduction && reusable->reduced_.use_count() == 1 &&
                      surfaceHasSize(reusable->reduced_->surface_, smallWidth, smallHeight)
                : !reusable->reduced_);
    if (refill) {
        fillFromOpaque(pixels, reusable->surface_);
        if (reduce)
            reduceInto(reusable->surface_, reusable->reduced_->surface_);
        return reusable;
    }
    auto image =
        std::make_shared<Image>(surfaceFromUpright(pixels, picture.hasAlpha()), picture.scale());
    if (reduce) {
        // Averaged from the surface itself, straight into the copy's surface.
        cairo_surface_t* small = createSurfaceToFill(smallWidth, smallHeight);
        reduceInto(image->surface_, small);
        image->reduced_ = std::make_shared<Image>(small, picture.scale());
        image->reduction_ = reduction;
    }
    reusable = image;
    return image;
}

namespace {
// Artwork decoded once for the whole process: every view that shows a picture shares the one
// decoded copy (an Image is never changed once made, so sharing it across threads is safe).
// Entries are keyed by the file's full path, so another resource folder has entries of its own;
// a file rewritten since it was decoded is decoded again.
class DecodedArtwork {
  public:
    static DecodedArtwork& shared() {
        static DecodedArtwork artwork;
        return artwork;
    }

    // The decoded file at `path`, made by `decode` when not held or out of date; a failed decode
    // is not kept.
    template <class Decode>
    ImagePtr imageAt(const std::string& path, Decode&& decode) {
        const std::optional<Stamp> stamp = stampOf(path);
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(path);
            if (it != entries_.end() && stamp && it->second.stamp == *stamp)
                return it->second.image;
        }
        // Decoded outside the lock: two threads asking at once both decode, and one copy stays.
        ImagePtr image = decode();
        if (image && stamp) {
            std::lock_guard lock(mutex_);
            entries_[path] = {*stamp, image};
        }
        return image;
    }

  private:
    struct Stamp {
        std::filesystem::file_time_type written;
        std::uintmax_t bytes = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        ImagePtr image;
    };

    static std::optional<Stamp> stampOf(const std::string& path) {
        std::error_code error;
        Stamp stamp;
        stamp.written = std::filesystem::last_write_time(path, error);
        if (error)
            return std::nullopt;
        stamp.bytes = std::filesystem::file_size(path, error);
        if (error)
            return std::nullopt;
        return stamp;
    }

    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

// The artwork file at `path`, decoded once.
ImagePtr artworkAt(const std::string& path, double scale) {
    return DecodedArtwork::shared().imageAt(path, [&]() -> ImagePtr {
        auto picture = readPngFile(path);
        if (!picture)
            return nullptr;
        return std::make_shared<Image>(rgbaToSurface(picture->pixels()), scale);
    });
}
}  // namespace

size_t Image::preloadArtwork() {
    const std::string folder = resourcePath("artwork");
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return 0;
    size_t decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || !name.ends_with(".png"))
            continue;
        const double scale = name.ends_with("@2x.png") ? 2 : 1;
        if (artworkAt(resourcePath("artwork/" + name), scale))
            ++decoded;
    }
    return decoded;
}

ImagePtr Image::named(const std::string& name, double scale) {
    std::vector<std::pair<std::string, double>> candidates;
    if (scale >= 2)
        candidates.push_back({"artwork/" + name + "@2x.png", 2});
    candidates.push_back({"artwork/" + name + ".png", 1});
    if (scale < 2)
        candidates.push_back({"artwork/" + name + "@2x.png", 2});
    for (auto& [file, fileScale] : candidates) {
        const std::string path = resourcePath(file);
        if (!fileExists(path))
            continue;
        if (auto image = artworkAt(path, fileScale))
            return image;
        break;
    }
    ESLog("Image resource not found: %s", name.c_str());
    noteMissingResource("artwork/" + name + ".png");
    return nullptr;
}

ImagePtr Image::resizableImage(const EdgeInsets& capInsets) const {
    auto copy = std::make_shared<Image>(cairo_surface_reference(surface_), scale_);
    copy->capInsets_ = capInsets;
    return copy;
}

Picture Image::toPicture() const {
    return Picture(surfaceToRgba(surface_), ImageOrientationUp, scale_, true);
}

namespace {
// Draws the source piece `src` (points of the image) into `dst` (user space).
void drawPiece(cairo_t* cr, const Image& image, const Rect& src, const Rect& dst, double alpha) {
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
        return;
    cairo_save(cr);
    // Hard piece edges: each pixel belongs to exactly one piece, so no seams show between them.
    cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_set_antialias(cr, antialias);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / src.width() / image.scale(),
                dst.height() / src.height() / image.scale());
    cairo_set_source_surface(cr, image.surface(), -src.x() * image.scale(),
                             -src.y() * image.scale());
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}
}  // namespace

void Image::drawInRect(cairo_t* cr, const Rect& rect, double alpha) const {
    Size s = size();
    if (!isStretchable()) {
        if (reduced_ && rect.width() > 0 && rect.height() > 0) {
            // Device pixels per pixel of this image, across and down.
            double ax = rect.width() / (s.width * scale_), ay = 0;
            double bx = 0, by = rect.height() / (s.height * scale_);
            cairo_user_to_device_distance(cr, &ax, &ay);
            cairo_user_to_device_distance(cr, &bx, &by);
            const double limit = 1.0 / reduction_ + 1e-9;
            if (std::hypot(ax, ay) <= limit && std::hypot(bx, by) <= limit) {
                const Size r = reduced_->size();
                drawPiece(cr, *reduced_, {0, 0, r.width, r.height}, rect, alpha);
                return;
            }
        }
        drawPiece(cr, *this, {0, 0, s.width, s.height}, rect, alpha);
        return;
    }
    const EdgeInsets& c = capInsets_;
    // Caps shrink proportionally when the target is smaller than both caps together.
    double fx = std::min(1.0, rect.width() / std::max(1e-9, c.left + c.right));
    double fy = std::min(1.0, rect.height() / std::max(1e-9, c.top + c.bottom));
    double sx[4] = {0, c.left, s.width - c.right, s.width};
    double sy[4] = {0, c.top, s.height - c.bottom, s.height};
    double dx[4] = {rect.x(), rect.x() + c.left * fx, rect.maxX() - c.right * fx, rect.maxX()};
    double dy[4] = {rect.y(), rect.y() + c.top * fy, rect.maxY() - c.bottom * fy, rect.maxY()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            drawPiece(cr, *this, {sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]},
                      {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]}, alpha);
}

}  // namespace nembrix
