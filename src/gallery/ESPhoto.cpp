/*
 * Reads a JPEG file into a decoded picture and tells observers when the load has ended, either on
 * the calling thread or through a background queue and back to the main run loop. Both ways note
 * the unload counter first, read the file without holding the mutex, and store the result only if
 * the counter has not moved meanwhile. The mutex guards the picture and the counter, while the
 * progress flag is atomic.
 */
#include "gallery/ESPhoto.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "common/WorkQueue.h"
#include "imageio/JpegCodec.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {
// The photo browser shows final pictures of at most a few tens of megabytes.
constexpr off_t kMaxPhotoFileBytes = off_t(256) << 20;

// The whole file, telling the kernel not to keep its pages: a browsed photo is read once and
// then held decoded, so caching the file would only push other data out.
std::optional<std::vector<uint8_t>> readUncached(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size >= 0 && size <= kMaxPhotoFileBytes && ::lseek(fd, 0, SEEK_SET) == 0) {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        size_t got = 0;
        while (got < data.size()) {
            ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            // An early end of file or an error leaves got short, and the check after the loop then
            // gives nullopt rather than part of a file.
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got == data.size())
            bytes = std::move(data);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return bytes;
}
}  // namespace

std::shared_ptr<ESPhoto> ESPhoto::photoWithFilePath(std::optional<std::string> path) {
    return std::make_shared<ESPhoto>(std::move(path));
}

ESPhoto::ESPhoto(std::optional<std::string> path) : _photoPath(std::move(path)) {}

ImagePtr ESPhoto::underlyingImage() const {
    std::lock_guard lock(mutex_);
    return _underlyingImage;
}

ImagePtr ESPhoto::readPicture() const {
    auto bytes = readUncached(*_photoPath);
    if (!bytes)
        return nullptr;
    auto picture = decodeJpeg(bytes->data(), bytes->size(), *_photoPath);
    return picture ? Image::fromPicture(*picture) : nullptr;
}

// The counter is compared and the picture stored under one lock, so an unload cannot slip in
// between and be undone by a late result.
bool ESPhoto::keep(ImagePtr image, unsigned generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return false;
    _underlyingImage = std::move(image);
    return true;
}

void ESPhoto::imageLoadingComplete() {
    // Cleared before posting, so an observer that asks already sees the load as ended.
    _loadingInProgress = false;
    NotificationCenter::defaultCenter().post(kESPhotoLoadingDidEndNotification, this);
}

void ESPhoto::loadUnderlyingImageAndNotifySynchronously() {
    _loadingInProgress = true;
    if (!underlyingImage()) {
        unsigned generation;
        {
            std::lock_guard lock(mutex_);
            generation = generation_;
        }
        keep(_photoPath ? readPicture() : nullptr, generation);
    }
    imageLoadingComplete();
}

void ESPhoto::loadUnderlyingImageAndNotify() {
    _loadingInProgress = true;
    if (underlyingImage() || !_photoPath)
        return imageLoadingComplete();
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    auto self = shared_from_this();
    WorkQueue::background(WorkQueue::Priority::Low).async([self, generation] {
        // A load begun at generation 0 that finishes after an unload finds 1, so its picture is
        // dropped and no notification goes out. The unload has already cleared the progress flag,
        // which may by now belong to a newer load.
        bool kept = self->keep(self->readPicture(), generation);
        RunLoop::main().dispatchAsync([self, kept] {
            if (kept)
                self->imageLoadingComplete();
        });
    });
}

void ESPhoto::unloadUnderlyingImage() {
    _loadingInProgress = false;
    if (!_photoPath)
        return;
    std::lock_guard lock(mutex_);
    _underlyingImage.reset();
    ++generation_;
}

}  // namespace nembrix
