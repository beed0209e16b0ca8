/*
 * Turns the deployment settings into the configuration the sharing kit starts with. A missing
 * setting becomes an empty string, and fields not read here keep the defaults of the struct.
 */
#include "sharing/SharingConfiguration.h"

#include <algorithm>

#include "common/Log.h"
#include "common/Settings.h"

namespace nembrix {

// The length test alone would let letters through, and the digit test alone would accept an empty
// string.
bool SharingConfiguration::isValidFacebookAppId(const std::string& id) {
    return id.size() == 15 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SharingConfiguration SharingConfiguration::fromSettings(const Settings& settings) {
    SharingConfiguration config;
    config.applicationWebAddress = settings.getString("productWebAddress").value_or("");
    const std::string appId = settings.getString("facebookAppId").value_or("");
    // Only a well-formed identifier is copied, so other code can take a non-empty facebookAppId as
    // 15 digits.
    if (isValidFacebookAppId(appId)) {
        config.facebookAppId = appId;
    } else if (!appId.empty()) {
        // The value is not shown: a mistyped secret may sit in the wrong key.
        ESLog("Ignoring the facebookAppId setting: expected 15 digits");
    }
    config.twitterConsumerKey = settings.getString("twitterConsumerKey").value_or("");
    config.twitterConsumerSecret = settings.getString("twitterConsumerSecret").value_or("");
    return config;
}

}  // namespace nembrix
