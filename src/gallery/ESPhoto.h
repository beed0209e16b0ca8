#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Image.h"

namespace nembrix {

// Posted, with the ESPhoto as object, whenever a load of one has ended (with or without picture).
inline constexpr const char* kESPhotoLoadingDidEndNotification =
    "ESPHOTO_LOADING_DID_END_NOTIFICATION";

// A picture of the photo browser, read from its file only when asked: at once on the calling
// thread, or on the low-priority background queue with the notification on the main thread.
// A photo without a path has no picture and reports so at once.
class ESPhoto : public std::enable_shared_from_this<ESPhoto> {
  public:
    static std::shared_ptr<ESPhoto> photoWithFilePath(std::optional<std::string> path);
    explicit ESPhoto(std::optional<std::string> path);

    const std::optional<std::string>& photoPath() const { return _photoPath; }
    // The loaded picture, or null.
    ImagePtr underlyingImage() const;
    bool isLoadingInProgress() const { return _loadingInProgress; }

    // Reads the picture in the background; the notification comes on the main thread.
    void loadUnderlyingImageAndNotify();
    // Reads the picture now; the notification is posted on this thread before returning.
    void loadUnderlyingImageAndNotifySynchronously();
    // Drops a picture read from the file; a load still running then keeps its result to itself.
    void unloadUnderlyingImage();

  private:
    // Reads and decodes the file; null when it cannot be read or decoded.
    ImagePtr readPicture() const;
    // Keeps `image` unless the photo was unloaded since `generation`; false then.
    bool keep(ImagePtr image, unsigned generation);
    void imageLoadingComplete();

    const std::optional<std::string> _photoPath;
    mutable std::mutex mutex_;
    ImagePtr _underlyingImage;
    unsigned generation_ = 0;  // counts unloads
    std::atomic<bool> _loadingInProgress{false};
};

using ESPhotoPtr = std::shared_ptr<ESPhoto>;

}  // namespace nembrix
