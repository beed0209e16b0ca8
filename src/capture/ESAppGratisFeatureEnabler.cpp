/*
 * Reads a property list on a background queue and turns one of its keys into a flag, and looks up
 * a few addresses in the settings. One mutex covers the flag, whether it is known and the waiting
 * callbacks, so a callback is either queued before the answer or called with it, and none slips
 * between.
 */
#include "capture/ESAppGratisFeatureEnabler.h"

#include <filesystem>

#include "common/Log.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "common/WorkQueue.h"
#include "platform/devices/PropertyList.h"

namespace nembrix {

ESAppGratisFeatureEnabler& ESAppGratisFeatureEnabler::instance() {
    // The address is read on the first call only; a later change of the setting has no effect on
    // this enabler.
    static std::shared_ptr<ESAppGratisFeatureEnabler> enabler =
        create(Settings::shared().getString("promotionSettingsURL").value_or(""));
    return *enabler;
}

std::shared_ptr<ESAppGratisFeatureEnabler> ESAppGratisFeatureEnabler::create(std::string url) {
    auto enabler = std::make_shared<ESAppGratisFeatureEnabler>(std::move(url));
    // The queued task does not keep the enabler alive: if it is dropped before the task starts,
    // nothing is read.
    std::weak_ptr<ESAppGratisFeatureEnabler> weak = enabler;
    WorkQueue::background().async([weak] {
        if (auto self = weak.lock())
            self->checkFeature();
    });
    return enabler;
}

void ESAppGratisFeatureEnabler::checkFeature() {
    bool enabled = false;
    // Read before the mutex is taken, so callers are not held up while the list loads.
    auto list = propertyListFromURL(url_);
    if (!list)
        return;
    auto key = list->find("AppGratis");
    if (key == list->end()) {
        // Only a boolean true switches the promotion on; a number 1 or the text "true" counts as
        // off. A missing key is still an answer, and waiting callbacks get false.
        ESLog("Can't find App gratis key. The feature is disabled");
    } else if (key->is_boolean() && key->get<bool>()) {
        ESLog("App gratis enabled");
        enabled = true;
    } else {
        ESLog("App gratis disabled");
    }
    std::lock_guard lock(mutex_);
    _appGratisEnabled = enabled;
    _downloaded = true;
    // Callbacks run with the mutex held, so they must not call back into this object.
    for (auto& callback : _notificationQueue)
        callback(enabled);
    _notificationQueue.clear();
}

void ESAppGratisFeatureEnabler::notifyWhenFeatureIsKnown(Callback callback) {
    std::lock_guard lock(mutex_);
    if (!_downloaded)
        _notificationQueue.push_back(std::move(callback));
    else
        callback(_appGratisEnabled);
}

bool ESAppGratisFeatureEnabler::isKnown() const {
    std::lock_guard lock(mutex_);
    return _downloaded;
}

std::string promotionAppURL() {
    return Settings::shared().getString("promotionAppURL").value_or("");
}

std::string promotionDownloadURL() {
    return Settings::shared().getString("promotionDownloadURL").value_or("");
}

std::string productWebPageURL() {
    // A setting that is present but empty counts as unset.
    if (auto page = Settings::shared().getString("productWebPageURL"); page && !page->empty())
        return *page;
    // The user guide installed with the program.
    const std::string guide = resourcePath("guide/index.html");
    std::error_code error;
    // With the error code passed in, a failed lookup yields false instead of an exception.
    if (!guide.empty() && std::filesystem::is_regular_file(guide, error))
        return "file://" + guide;
    return "";
}

}  // namespace nembrix
