#include "imageio/PictureProblems.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <turbojpeg.h>

namespace nembrix {

namespace {

// Enough for a PNG's header and for a JPEG's frame header behind an EXIF block with a thumbnail.
constexpr size_t kHeadBytes = 256 * 1024;

struct Head {
    std::vector<unsigned char> bytes;
    int error = 0;  // errno of open or read
};

Head readHead(const std::string& path) {
    Head head;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        head.error = errno;
        return head;
    }
    head.bytes.resize(kHeadBytes);
    size_t filled = 0;
    while (filled < head.bytes.size()) {
        const ssize_t n = ::read(fd, head.bytes.data() + filled, head.bytes.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            head.error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    head.bytes.resize(filled);
    return head;
}

bool startsWith(const std::vector<unsigned char>& bytes,
                std::initializer_list<unsigned char> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Width and height from the file's header; false when the header cannot be read.
bool headerSize(const std::vector<unsigned char>& bytes, bool png, uint64_t& width,
                uint64_t& height) {
    if (png) {
        // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4).
        if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
            return false;
        }
        width = bigEndian32(bytes.data() + 16);
        height = bigEndian32(bytes.data() + 20);
        return true;
    }
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &w, &h,
                                       &subsampling, &colourspace) != 0) {
        return false;
    }
    width = static_cast<uint64_t>(w);
    height = static_cast<uint64_t>(h);
    return true;
}

}  // namespace

std::string unreadablePictureMessage(const std::string& path, uint64_t maxPixels) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return "can't read " + path + ": there is no such file";
    }
    if (status.type() == std::filesystem::file_type::directory) {
        return "can't read " + path + ": it is a folder, not a picture";
    }
    const Head head = readHead(path);
    if (head.error != 0) {
        return "can't read " + path + ": " + std::strerror(head.error);
    }
    const bool png = startsWith(head.bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    const bool jpeg = startsWith(head.bytes, {0xff, 0xd8, 0xff});
    if (!png && !jpeg) {
        return "can't read " + path + ": not a picture nembrix reads (it reads " +
               kReadableFormats + ")";
    }
    uint64_t width = 0, height = 0;
    if (headerSize(head.bytes, png, width, height) && width * height > maxPixels) {
        return "can't read " + path + ": " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels is more than the limit of " + std::to_string(maxPixels / (1024 * 1024)) +
               " megapixels";
    }
    return "can't read " + path + ": the " + (png ? "PNG" : "JPEG") +
           " file is damaged or cut short";
}

std::string pictureSizeProblem(const std::string& path, int width, int height) {
    if (width >= kMinPictureSide && height >= kMinPictureSide) {
        return {};
    }
    return path + " is " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels: too small to find the subject in (at least " +
           std::to_string(kMinPictureSide) + " pixels on each side)";
}

std::optional<StoredPictureSize> readStoredPictureSize(const std::string& path) {
    const Head head = readHead(path);
    const bool png = startsWith(head.bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    const bool jpeg = startsWith(head.bytes, {0xff, 0xd8, 0xff});
    StoredPictureSize size;
    if (head.error != 0 || (!png && !jpeg) ||
        !headerSize(head.bytes, png, size.width, size.height)) {
        return std::nullopt;
    }
    return size;
}

}  // namespace nembrix
