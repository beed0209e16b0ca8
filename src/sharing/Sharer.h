#pragma once

#include <string>

#include "imageio/Picture.h"

namespace nembrix {

class Sharer;

// What is shared: an upright picture with a title text.
struct ShareItem {
    Picture picture;
    std::string title;
};

// Events of one share. The kit's own screens are a delegate too (they show what went wrong);
// a screen that wants the events replaces the delegate and passes them on.
class SharerDelegate {
  public:
    virtual ~SharerDelegate() = default;
    virtual void sharerStartedSending(Sharer&) {}
    virtual void sharerFinishedSending(Sharer&) {}
    virtual void sharerFailedWithError(Sharer&, const std::string& /*error*/,
                                       bool /*shouldRelogin*/) {}
    virtual void sharerCancelledSending(Sharer&) {}
    virtual void sharerShowBadCredentialsAlert(Sharer&) {}
    virtual void sharerShowOtherAuthorizationErrorAlert(Sharer&) {}
};

// One target of the sharing kit. Sharing runs to its end inside share(): started, then finished
// or failed.
class Sharer {
  public:
    virtual ~Sharer() = default;
    Sharer(const Sharer&) = delete;
    Sharer& operator=(const Sharer&) = delete;

    const std::string& name() const { return name_; }
    SharerDelegate* delegate() const { return delegate_; }
    void setDelegate(SharerDelegate* delegate) { delegate_ = delegate; }
    void setItem(ShareItem item) { item_ = std::move(item); }
    const ShareItem& item() const { return item_; }

    void share();

    // After a finished share: the file written and a sentence telling the user where it went.
    const std::string& resultPath() const { return resultPath_; }
    const std::string& resultMessage() const { return resultMessage_; }

  protected:
    explicit Sharer(std::string name) : name_(std::move(name)) {}

    struct Outcome {
        bool ok = false;
        std::string path;
        // Where the picture went (ok) or what went wrong (not ok), for the user.
        std::string message;
    };
    virtual Outcome post(const ShareItem& item) = 0;

  private:
    std::string name_;
    SharerDelegate* delegate_ = nullptr;
    ShareItem item_;
    std::string resultPath_;
    std::string resultMessage_;
};

}  // namespace nembrix
