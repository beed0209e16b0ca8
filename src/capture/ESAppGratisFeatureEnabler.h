#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nembrix {

// The promotion flag: a property list read once from the address in the setting
// "promotionSettingsURL" on a background queue; its key "AppGratis" switches the promotion on.
// Callers wait for the answer with notifyWhenFeatureIsKnown(). When the list cannot be read (no
// address set, no network) the flag stays off and waiting callbacks are never called.
class ESAppGratisFeatureEnabler : public std::enable_shared_from_this<ESAppGratisFeatureEnabler> {
  public:
    using Callback = std::function<void(bool enabled)>;

    // The process-wide enabler, reading the address from the settings.
    static ESAppGratisFeatureEnabler& instance();
    // An enabler that starts reading `url` at once (tests and tools).
    static std::shared_ptr<ESAppGratisFeatureEnabler> create(std::string url);

    explicit ESAppGratisFeatureEnabler(std::string url) : url_(std::move(url)) {}

    // Called on the thread that delivers the flag: the background queue, or the caller's thread
    // when it is already known.
    void notifyWhenFeatureIsKnown(Callback callback);
    bool isKnown() const;

  private:
    void checkFeature();

    const std::string url_;
    mutable std::mutex mutex_;
    bool _appGratisEnabled = false;
    bool _downloaded = false;
    std::vector<Callback> _notificationQueue;
};

// The settings of the promotion: the address of the service's own application (its URL scheme)
// and of its download page. Empty when unset.
std::string promotionAppURL();
std::string promotionDownloadURL();
// The product's web page (setting "productWebPageURL"), else the user guide installed with the
// program (a file:// address); empty when there is neither.
std::string productWebPageURL();

}  // namespace nembrix
